#!/usr/bin/env bash
# Times the R package's lexidrift_measures against the batch command on a generated corpus of
# LEXIDRIFT_BENCH_TEXTS texts of LEXIDRIFT_BENCH_TEXT_MB each [2,000 of 0.025 MB: 50 MB], held as
# R strings and as files (bench/r_bench.R), with LEXIDRIFT_BENCH_JOBS jobs each [2]: the batch
# command from the optimised bench build, the package as R CMD INSTALL builds it.
#
#   taskset -c 6,7 bash bench/r_compare.sh     # LEXIDRIFT_BENCH_RUNS=5 rounds
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}" "${r_packages[@]}"
cd "$root"

texts=${LEXIDRIFT_BENCH_TEXTS:-2000}
text_mb=${LEXIDRIFT_BENCH_TEXT_MB:-0.025}
data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}

cmake --preset bench >/dev/null
cmake --build --preset bench -j 2 --target lexidrift-batch lexidrift-corpus >/dev/null
bin=$root/build/bench
corpus=$data/python-corpus-$texts-of-${text_mb}mb
if [ ! -s "$corpus/list.txt" ]; then
  echo "Generating $corpus" >&2
  "$bin/bench/lexidrift-corpus" --texts "$texts" --mb "$text_mb" "$corpus"
fi
tarball=$(bash scripts/r-package.sh | tail -n 1)
library=$bin/r-library
rm -rf "$library"
mkdir -p "$library"
R CMD INSTALL --strip --library="$library" "$tarball" >"$bin/r-install.log" 2>&1 ||
  { cat "$bin/r-install.log" >&2; exit 1; }
R_LIBS=$library Rscript "$root/bench/r_bench.R" "$bin/cli/lexidrift-batch" "$corpus/list.txt" \
  "${LEXIDRIFT_BENCH_JOBS:-2}" "${LEXIDRIFT_BENCH_RUNS:-5}"
