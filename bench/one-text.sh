#!/usr/bin/env bash
# One large text on 1, 2, 4 and 8 cores: this build (A) against another one (B), both pinned to
# the same CPUs and timed in turn by farm-bench (A B A B ..., the pairs' ratios), without reports
# (--no-reports --summary), with its reports (under a folder in TMPDIR, deleted after each run)
# and with --measures; then the first 4, 16 and 64 MB of the text on 2 and 8 cores (where cutting
# it in ranges begins to pay), and A's peak memory on the first 400 MB and on the whole text on
# 2, 4 and 8 cores (the memory a text's ranges take does not grow with the text). farm-bench
# prints user, sys, wall and peak RSS as min, median and max; per-core efficiency at 8 cores is
# A's median wall on one core over 8 times its median wall on 8, printed at the end.
#
#   bash bench/one-text.sh OTHER_BATCH [TEXT]
#
# TEXT defaults to a 2 GB English-like text made by lexidrift-corpus (seed 1) and kept in
# build/bench/bench-data (LEXIDRIFT_BENCH_DATA), where the shorter texts are cut from it too.
# LEXIDRIFT_BENCH_RUNS pairs a figure (3); LEXIDRIFT_BENCH_MEASURES=0 leaves --measures out. Run
# it pinned inside the benchmark CPUs and alone; on a shared machine quote the medians of one call,
# and say that it was shared.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}"
cd "$root"

other=${1:?usage: bench/one-text.sh OTHER_BATCH [TEXT]}
runs=${LEXIDRIFT_BENCH_RUNS:-3}
data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}

cmake --preset bench >/dev/null
cmake --build --preset bench -j 2 --target lexidrift-batch lexidrift-corpus >/dev/null
batch=$root/build/bench/cli/lexidrift-batch
text=${2:-$data/one-text-2000.txt}
if [[ ! -f $text ]]; then
  mkdir -p "$(dirname "$text")"
  "$root/build/bench/bench/lexidrift-corpus" --seed 1 --mb 2000 "$text"
fi
reports=$(mktemp -d)
out=$(mktemp)
trap 'rm -rf "$reports" "$out"' EXIT

# The first MB megabytes of the text, made once beside it.
first() {
  local cut=$data/$(basename "$text" .txt)-first-$1mb.txt
  [[ -f $cut ]] || head -c "$(($1 * 1000000))" "$text" >"$cut"
  echo "$cut"
}

# The median of A's wall seconds in the last pair printed.
medianWall() { awk '$1 == "A" && $2 == "wall" { print $5 }' "$out" | tail -1; }

# The two commands on CPUs 0 .. cores - 1 on `file`, `opts` after --jobs.
pair() {
  local label=$1 cores=$2 file=$3
  shift 3
  echo "== $label, $cores core(s), $(basename "$file"), A = $batch, B = $other: $*"
  local after="rm -rf $reports/*"
  farm-bench -n "$runs" --warmup 1 --pin "$(seq -s, 0 $((cores - 1)))" --timeout 1800 \
    --vs "sh -c '$other --quiet --jobs $cores $* $file >/dev/null 2>&1; $after'" \
    -- sh -c "$batch --quiet --jobs $cores $* $file >/dev/null 2>&1; $after" | tee "$out"
}

declare -A wall
for cores in 1 2 4 8; do
  pair plain "$cores" "$text" --no-reports --summary
  wall[plain$cores]=$(medianWall)
done
for cores in 1 2 4 8; do
  pair reports "$cores" "$text" --reports "$reports"
  wall[reports$cores]=$(medianWall)
done
if [[ ${LEXIDRIFT_BENCH_MEASURES:-1} != 0 ]]; then
  for cores in 2 8; do pair measures "$cores" "$text" --no-reports --measures; done
fi
for mb in 4 16 64; do
  for cores in 2 8; do
    pair plain "$cores" "$(first "$mb")" --no-reports --summary
    pair reports "$cores" "$(first "$mb")" --reports "$reports"
  done
done
for file in "$(first 400)" "$text"; do
  for cores in 2 4 8; do
    echo "== memory, $cores cores, $(basename "$file"), A with its reports"
    farm-bench -n 1 --warmup 0 --pin "$(seq -s, 0 $((cores - 1)))" --timeout 600 \
      -- sh -c "$batch --quiet --jobs $cores --reports $reports $file >/dev/null 2>&1; rm -rf $reports/*" |
      grep -E 'peak|wall'
  done
done
for run in plain reports; do
  awk -v one="${wall[${run}1]}" -v eight="${wall[${run}8]}" -v run="$run" \
    'BEGIN { printf "per-core efficiency on 8 cores, %s: %.2f (%.3f s on 1, %.3f s on 8)\n", run, one / (8 * eight), one, eight }'
done
