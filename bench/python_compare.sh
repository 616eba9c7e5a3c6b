#!/usr/bin/env bash
# Times the Python module's analyze_many against the batch command on a generated corpus of
# LEXIDRIFT_BENCH_TEXTS texts of LEXIDRIFT_BENCH_TEXT_MB each [2,000 of 0.025 MB: 50 MB], held as
# Python strings and as files (bench/python_bench.py), both from the optimised bench build.
#
#   bash bench/python_compare.sh     # LEXIDRIFT_BENCH_RUNS=5 rounds
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}" "${python_packages[@]}"
cd "$root"

texts=${LEXIDRIFT_BENCH_TEXTS:-2000}
text_mb=${LEXIDRIFT_BENCH_TEXT_MB:-0.025}
data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}

cmake --preset bench -DLEXIDRIFT_BUILD_PYTHON=ON >/dev/null
cmake --build --preset bench -j 2 --target lexidrift-batch lexidrift-corpus _lexidrift >/dev/null
bin=$root/build/bench
corpus=$data/python-corpus-$texts-of-${text_mb}mb
if [ ! -s "$corpus/list.txt" ]; then
  echo "Generating $corpus" >&2
  "$bin/bench/lexidrift-corpus" --texts "$texts" --mb "$text_mb" "$corpus"
fi
PYTHONPATH=$bin/python /usr/bin/python3 "$root/bench/python_bench.py" --batch "$bin/cli/lexidrift-batch" \
  --list "$corpus/list.txt" --runs "${LEXIDRIFT_BENCH_RUNS:-5}"
