#!/usr/bin/env bash
# One large text on 1, 2, 4 and 8 cores: this build (A) against another one (B, the build
# before a text was counted in chunks), both pinned to the same CPUs and timed in turn by
# farm-bench (A B A B ..., the pairs' ratios), without reports (--no-reports --summary), with
# its reports (under a folder in TMPDIR, deleted after each run) and with --measures. farm-bench
# prints user, sys, wall and peak RSS as min, median and max; per-core efficiency at N cores is
# A's median wall on one core over N times its median wall on N.
#
#   bash bench/one-text.sh OTHER_BATCH [TEXT]
#
# TEXT defaults to a 2 GB English-like text made by lexidrift-corpus (seed 1) and kept in
# build/bench/bench-data (LEXIDRIFT_BENCH_DATA). LEXIDRIFT_BENCH_RUNS pairs a figure (3). On a
# shared machine quote the medians of one call, and say that it was shared.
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
trap 'rm -rf "$reports"' EXIT

# The two commands on CPUs 0 .. cores - 1, `opts` after --jobs.
pair() {
  local label=$1 cores=$2
  shift 2
  echo "== $label, $cores core(s), A = $batch, B = $other: $*"
  local after="rm -rf $reports/*"
  farm-bench -n "$runs" --warmup 1 --pin "$(seq -s, 0 $((cores - 1)))" --timeout 1800 \
    --vs "sh -c '$other --quiet --jobs $cores $* $text >/dev/null 2>&1; $after'" \
    -- sh -c "$batch --quiet --jobs $cores $* $text >/dev/null 2>&1; $after"
}

for cores in 1 2 4 8; do pair plain "$cores" --no-reports --summary; done
for cores in 2 4 8; do pair reports "$cores" --reports "$reports"; done
for cores in 2 8; do pair measures "$cores" --no-reports --measures; done
