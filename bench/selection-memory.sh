#!/usr/bin/env bash
# The results window's memory with a corpus selected whole: lexidrift-selection-memory writes the
# report sets of LEXIDRIFT_BENCH_TEXTS texts (2,000) of LEXIDRIFT_BENCH_WINDOWS windows each
# (2,000), opens them in the window offscreen, selects them all, paints the plot and points at it,
# then adds a second run of them at another L and selects both, then clears the table for a new
# run, and prints the resident memory beyond the window's base each time (target: at most 64 MB
# with 2,000 selected, none of it kept after Clear). Each of
# LEXIDRIFT_BENCH_RUNS rounds (3) is a child process of its own; the medians are printed.
#
#   bash bench/selection-memory.sh
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}"
cd "$root"

runs=${LEXIDRIFT_BENCH_RUNS:-3}
texts=${LEXIDRIFT_BENCH_TEXTS:-2000}
windows=${LEXIDRIFT_BENCH_WINDOWS:-2000}

cmake --preset bench-window >/dev/null
cmake --build --preset bench-window -j 2 --target lexidrift-selection-memory >/dev/null
program=$root/build/bench-window/bench/lexidrift-selection-memory
runtime=$(mktemp -d)  # Qt's runtime folder, private
results=$(mktemp)
trap 'rm -rf "$runtime" "$results"' EXIT
for ((round = 1; round <= runs; round++)); do
  out=$(QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime \
    "$program" --texts "$texts" --windows "$windows" 2>/dev/null)
  echo "$out" | sed "s/^/  [round $round] /"
  # "base B MB; all selected: +S MB (...); two runs selected: +T MB (...); after Clear and a new
  # run: +A MB (...); peak P MB"
  echo "$out" |
    sed -n 's/^base .*all selected: +\([0-9.]*\) MB.*two runs selected: +\([0-9.]*\) MB.*after Clear and a new run: +\([0-9.]*\) MB.*/\1 \3 \2/p' \
    >>"$results"
done
/usr/bin/python3 - "$results" "$texts" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
selected = statistics.median(float(row[0]) for row in rows)
after = statistics.median(float(row[1]) for row in rows)
both = statistics.median(float(row[2]) for row in rows)
print(f"Medians of {len(rows)} rounds: {sys.argv[2]} texts selected +{selected:.1f} MB beyond the "
      f"base, +{both:.1f} MB with a second run of them selected too, +{after:.1f} MB after Clear "
      f"and a new run")
PY
