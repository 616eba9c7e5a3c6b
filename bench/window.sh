#!/usr/bin/env bash
# Times the window's processing run against the batch command's on the same texts: two generated
# 200 MB English-like texts (LEXIDRIFT_BENCH_MB) listed together, L = 100. The window's run is
# driven offscreen by lexidrift-window-run, timed from the press of Process to "Done!"; it does
# the work of the plain batch command (the reports, no measure), timed whole: the target is the
# window at most x1.10 the command. After "Done!" the results window computes the 22 measures of
# the texts in the background; a second window run waits for them and is timed from "Done!" to
# the last row filled in, beside `lexidrift-batch --no-reports --measures` on the same texts (the
# same work but for the results window's loading of the reports, which goes on meanwhile). They
# take turns for LEXIDRIFT_BENCH_RUNS rounds (5) after a warming round, the reports deleted before
# each run; the script prints the medians of wall time and of CPU time (user + system, all
# threads; the window's whole process) and the ratios. Pin it to the cores to measure on:
# `taskset -c 4,5 bash bench/window.sh`.
#
#   bash bench/window.sh
#
# With DISPLAY set, the window's run is also timed on that X server (QT_QPA_PLATFORM=xcb).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}"
cd "$root"

runs=${LEXIDRIFT_BENCH_RUNS:-5}
mb=${LEXIDRIFT_BENCH_MB:-200}
data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}

cmake --preset bench-window >/dev/null
cmake --build --preset bench-window -j 2 --target lexidrift-batch lexidrift-window-run \
  lexidrift-corpus >/dev/null
bin=$root/build/bench-window
mkdir -p "$data"
texts=()
for seed in 1 2; do
  file=$data/english-prose-seed$seed-${mb}mb.txt
  [ -s "$file" ] || "$bin/bench/lexidrift-corpus" --seed "$seed" --mb "$mb" "$file"
  texts+=("$file")
done
runtime=$(mktemp -d)  # Qt's runtime folder, private
trap 'rm -rf "$runtime"; for t in "${texts[@]}"; do rm -f "${t%????}"_100_LX*.txt; done' EXIT

# window: Process to "Done!"; measures: the same, then "Done!" to the last measure in the
# results window (its wall time is that second span).
window="env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime $bin/bench/lexidrift-window-run"
names=(batch window batch-measures measures)
declare -A command
command[batch]="$bin/cli/lexidrift-batch"
command[window]="$window"
command[batch-measures]="$bin/cli/lexidrift-batch --no-reports --measures"
command[measures]="$window --measures"
if [ -n "${DISPLAY:-}" ]; then
  names+=(window-x11)
  command[window-x11]="env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime $bin/bench/lexidrift-window-run"
fi

declare -A wall cpu
# run NAME: one run; appends its wall time and CPU time.
run() {
  for t in "${texts[@]}"; do rm -f "${t%????}"_100_LX*.txt; done
  local log start end out
  log=$(mktemp)
  start=$EPOCHREALTIME
  # shellcheck disable=SC2086
  out=$(/usr/bin/time -f '%U %S' -o "$log" ${command[$1]} "${texts[@]}")
  end=$EPOCHREALTIME
  if [[ $1 == batch* ]]; then out=$(echo "$end - $start" | bc); fi
  if [[ $1 == measures ]]; then out=$(cut -f2 <<<"$out"); fi
  wall[$1]+="$out "
  cpu[$1]+="$(awk '{print $1 + $2}' "$log") "
  rm -f "$log"
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

echo "Warming the page cache" >&2
for name in "${names[@]}"; do run "$name"; done
wall=() cpu=()
for ((round = 1; round <= runs; round++)); do
  echo "Round $round of $runs" >&2
  for name in "${names[@]}"; do run "$name"; done
done

declare -A title against
title[batch]="lexidrift-batch"
title[window]="the window: Process to Done!"
title[batch-measures]="lexidrift-batch --no-reports --measures"
title[measures]="the results window: Done! to the last measure"
title[window-x11]="the window on X11: Process to Done!"
against[window]=batch against[window-x11]=batch against[measures]=batch-measures
ratio() { printf 'x%.2f' "$(echo "$(echo "${wall[$1]}" | median) / $(echo "${wall[$2]}" | median)" | bc -l)"; }
printf '%-48s %8s %8s  %s\n' "run ($runs rounds, medians)" "wall s" "CPU s" "wall against"
for name in "${names[@]}"; do
  note=""
  if [ -n "${against[$name]:-}" ]; then note="$(ratio "$name" "${against[$name]}") ${against[$name]}"; fi
  printf '%-48s %8.3f %8.3f  %s\n' "${title[$name]}" "$(echo "${wall[$name]}" | median)" \
    "$(echo "${cpu[$name]}" | median)" "$note"
done
echo "(CPU of the results window's line: its whole process, the run and the measures.)"
echo "The window's run against the plain command: $(ratio window batch) (target <= 1.10)"
echo "Load average: $(cut -d' ' -f1-3 /proc/loadavg)"
