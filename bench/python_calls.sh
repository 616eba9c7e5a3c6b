#!/usr/bin/env bash
# The per-call cost of analyze() on short texts against their share of analyze_many, on one
# pinned core (bench/python_calls.py), from the optimised bench build: LEXIDRIFT_BENCH_TEXTS
# texts of LEXIDRIFT_BENCH_TEXT_MB each [2,000 of 0.0006 MB, about 100 words].
#
#   bash bench/python_calls.sh     # LEXIDRIFT_BENCH_RUNS=7 rounds, LEXIDRIFT_BENCH_CPU=2
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}" "${python_packages[@]}"
cd "$root"

texts=${LEXIDRIFT_BENCH_TEXTS:-2000}
text_mb=${LEXIDRIFT_BENCH_TEXT_MB:-0.0006}
data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}
cmake --preset bench -DLEXIDRIFT_BUILD_PYTHON=ON >/dev/null
cmake --build --preset bench -j 2 --target lexidrift-corpus _lexidrift >/dev/null
bin=$root/build/bench
corpus=$data/python-corpus-$texts-of-${text_mb}mb
if [ ! -s "$corpus/list.txt" ]; then
  echo "Generating $corpus" >&2
  "$bin/bench/lexidrift-corpus" --texts "$texts" --mb "$text_mb" "$corpus"
fi
PYTHONPATH=$bin/python taskset -c "${LEXIDRIFT_BENCH_CPU:-2}" /usr/bin/python3 \
  "$root/bench/python_calls.py" --list "$corpus/list.txt" --runs "${LEXIDRIFT_BENCH_RUNS:-7}"
