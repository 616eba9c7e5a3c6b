#!/usr/bin/env bash
# Times the results window's drift plot on the reports of a generated 2 GB English-like text
# (LEXIDRIFT_BENCH_MB, made once under the build folder and kept; the text itself is deleted once
# its reports are written), L = 100: loading the report set as the window does, painting the plot
# offscreen from the whole text down to single windows, and the memory beyond the program's base
# (lexidrift-plot-bench). Runs it LEXIDRIFT_BENCH_RUNS times (5) with a warm page cache, pinned to
# the cores LEXIDRIFT_BENCH_CPUS names (taskset list, e.g. 2,3; unpinned if empty), and prints
# the medians. With LEXIDRIFT_BENCH_BEFORE set to another build's lexidrift-plot-bench, the two
# take turns, before and now, round by round, and both medians are printed.
#
#   LEXIDRIFT_BENCH_CPUS=2,3 bash bench/plot.sh
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}"
cd "$root"

runs=${LEXIDRIFT_BENCH_RUNS:-5}
mb=${LEXIDRIFT_BENCH_MB:-2000}
data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}
cpus=${LEXIDRIFT_BENCH_CPUS:-}
before=${LEXIDRIFT_BENCH_BEFORE:-}

cmake --preset bench-window >/dev/null
cmake --build --preset bench-window -j 2 --target lexidrift-batch lexidrift-plot-bench \
  lexidrift-corpus >/dev/null
bin=$root/build/bench-window
mkdir -p "$data"
text=$data/english-prose-${mb}mb.txt
series=${text%????}_100_LXTYPE.txt
runtime=$(mktemp -d)  # Qt's runtime folder, private
trap 'rm -rf "$runtime"' EXIT
if [ ! -s "${text%????}_100_LXHAPXDist.txt" ]; then
  echo "Generating $text and its reports" >&2
  "$bin/bench/lexidrift-corpus" --seed 1 --mb "$mb" "$text"
  "$bin/cli/lexidrift-batch" --quiet --lag 100 "$text" >/dev/null
  rm -f "$text"
fi
cat "${text%????}"_100_LX*.txt >/dev/null  # into the page cache

pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")
# One run of `program`: its report, and a line "name load-ms worst-median-ms peak-MB cpu-s" on fd 3.
run_one() {
  local name=$1 program=$2 out
  out=$(QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime /usr/bin/time -f 'cpu %U %S' \
    "${pin[@]}" "$program" "$series" 2>&1)
  echo "$out" | sed "s/^/  [$name] /"
  echo "$out" | awk -v name="$name" '
    /^load / { load = $2 }
    /^slowest median repaint/ { worst = $4; peak = $(NF - 4) }
    /^cpu / { cpu = $2 + $3 }
    END { print name, load, worst, peak, cpu }' >&3
}
results=$(mktemp)
trap 'rm -rf "$runtime" "$results"' EXIT
exec 3>>"$results"
for ((round = 1; round <= runs; round++)); do
  echo "Round $round of $runs, load average $(cut -d' ' -f1-3 /proc/loadavg)${cpus:+, cores $cpus}"
  [ -z "$before" ] || run_one before "$before"
  run_one now "$bin/bench/lexidrift-plot-bench"
done
exec 3>&-
echo "Medians of $runs rounds${cpus:+ on cores $cpus}:"
for name in before now; do
  grep -q "^$name " "$results" || continue
  grep "^$name " "$results" | /usr/bin/python3 -c '
import statistics, sys
rows = [line.split() for line in sys.stdin]
name = rows[0][0]
column = lambda i: statistics.median(float(row[i]) for row in rows)
loads = sorted(float(row[1]) for row in rows)
print(f"  {name}: load {column(1):.0f} ms (from {loads[0]:.0f} to {loads[-1]:.0f}), "
      f"slowest median repaint {column(2):.1f} ms, peak memory beyond the base "
      f"{column(3):.1f} MB, CPU {column(4):.2f} s a run")'
done
