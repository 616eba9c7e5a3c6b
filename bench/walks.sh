#!/usr/bin/env bash
# The measures' walks of one text on 2, 4 and 8 cores: this build (A) with --measures against
# another one (B, a build whose walks take at most two threads), both pinned to the same CPUs
# and timed in turn by farm-bench (A B A B ..., the pairs' ratios); then A's plain run
# (--no-reports --summary) on the same CPUs, the yardstick of the measures' cost. farm-bench
# prints user, sys, wall and peak RSS as min, median and max.
#
#   bash bench/walks.sh OTHER_BATCH [TEXT ...]
#
# TEXT defaults to a 50 MB and a 2 GB English-like text made by lexidrift-corpus (seed 1) and
# kept in build/bench/bench-data (LEXIDRIFT_BENCH_DATA). LEXIDRIFT_BENCH_RUNS pairs a figure
# (3). On a shared machine quote the medians of one call, and say that it was shared.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}"
cd "$root"

other=${1:?usage: bench/walks.sh OTHER_BATCH [TEXT ...]}
shift
runs=${LEXIDRIFT_BENCH_RUNS:-3}
data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}

cmake --preset bench >/dev/null
cmake --build --preset bench -j 2 --target lexidrift-batch lexidrift-corpus >/dev/null
batch=$root/build/bench/cli/lexidrift-batch
texts=("$@")
if [[ ${#texts[@]} -eq 0 ]]; then
  for mb in 50 2000; do
    text=$data/one-text-$mb.txt
    if [[ ! -f $text ]]; then
      mkdir -p "$data"
      "$root/build/bench/bench/lexidrift-corpus" --seed 1 --mb "$mb" "$text"
    fi
    texts+=("$text")
  done
fi

for text in "${texts[@]}"; do
  for cores in 2 4 8; do
    cpus=$(seq -s, 0 $((cores - 1)))
    echo "== $text, $cores cores, --measures: A = $batch, B = $other"
    farm-bench -n "$runs" --warmup 1 --pin "$cpus" --timeout 1800 \
      --vs "$other --quiet --no-reports --measures --jobs $cores $text" \
      -- "$batch" --quiet --no-reports --measures --jobs "$cores" "$text"
    echo "== $text, $cores cores, plain (--no-reports --summary): A = $batch"
    farm-bench -n "$runs" --warmup 1 --pin "$cpus" --timeout 1800 \
      -- "$batch" --quiet --no-reports --summary --jobs "$cores" "$text"
  done
done
