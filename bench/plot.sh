#!/usr/bin/env bash
# Times the results window's drift plot on the reports of a generated 2 GB English-like text
# (LEXIDRIFT_BENCH_MB, made for the run and deleted with its reports unless LEXIDRIFT_BENCH_KEEP
# is set), L = 100: loading the report set as the window does, painting the plot offscreen from
# the whole text down to single windows, and the memory beyond the program's base
# (lexidrift-plot-bench). Runs it LEXIDRIFT_BENCH_RUNS times (3) with a warm page cache.
#
#   bash bench/plot.sh
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}"
cd "$root"

runs=${LEXIDRIFT_BENCH_RUNS:-3}
mb=${LEXIDRIFT_BENCH_MB:-2000}
data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}

cmake --preset bench-window >/dev/null
cmake --build --preset bench-window -j 2 --target lexidrift-batch lexidrift-plot-bench \
  lexidrift-corpus >/dev/null
bin=$root/build/bench-window
mkdir -p "$data"
text=$data/english-prose-${mb}mb.txt
runtime=$(mktemp -d)  # Qt's runtime folder, private
cleanup() {
  rm -rf "$runtime"
  [ -n "${LEXIDRIFT_BENCH_KEEP:-}" ] || rm -f "$text" "${text%????}"_100_LX*.txt
}
trap cleanup EXIT
if [ ! -s "${text%????}_100_LXTYPE.txt" ]; then
  echo "Generating $text and its reports" >&2
  "$bin/bench/lexidrift-corpus" --seed 1 --mb "$mb" "$text"
  "$bin/cli/lexidrift-batch" --quiet --lag 100 "$text" >/dev/null
fi
cat "${text%????}"_100_LX*.txt >/dev/null  # into the page cache
for ((run = 1; run <= runs; run++)); do
  echo "Run $run of $runs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime \
    "$bin/bench/lexidrift-plot-bench" "${text%????}_100_LXTYPE.txt"
done
