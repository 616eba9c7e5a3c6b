#!/usr/bin/env bash
# Times the window's processing run against the batch command's on the same texts: two generated
# 200 MB English-like texts (LEXIDRIFT_BENCH_MB) listed together, L = 100. The window's run is
# driven offscreen by lexidrift-window-run, timed from the press of Process to "Done!"; the batch
# command is timed whole, plain and with --measures: the window's run computes the measures for
# its results window, so the command with --measures does the same work. They take turns for
# LEXIDRIFT_BENCH_RUNS rounds (5) after a warming round, the reports deleted before each run; the
# script prints the medians of wall time and of CPU time (user + system, all threads) and the
# window's ratio to each.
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

# The window's run computes the measures for its results window, as --measures does.
names=(batch batch-measures window)
declare -A command
command[batch]="$bin/cli/lexidrift-batch"
command[batch-measures]="$bin/cli/lexidrift-batch --measures"
command[window]="env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime $bin/bench/lexidrift-window-run"
if [ -n "${DISPLAY:-}" ]; then
  names+=(window-x11)
  command[window-x11]="env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime $bin/bench/lexidrift-window-run"
fi

declare -A wall cpu
# run NAME: one run; appends its wall time (the window's: from Process to "Done!") and CPU time.
run() {
  for t in "${texts[@]}"; do rm -f "${t%????}"_100_LX*.txt; done
  local log start end out
  log=$(mktemp)
  start=$EPOCHREALTIME
  # shellcheck disable=SC2086
  out=$(/usr/bin/time -f '%U %S' -o "$log" ${command[$1]} "${texts[@]}")
  end=$EPOCHREALTIME
  if [[ $1 == batch* ]]; then out=$(echo "$end - $start" | bc); fi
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

printf '%-15s %10s %10s  %s\n' "run" "wall s" "CPU s" "wall against the batch command"
base=$(echo "${wall[batch]}" | median)
for name in "${names[@]}"; do
  w=$(echo "${wall[$name]}" | median)
  c=$(echo "${cpu[$name]}" | median)
  note=""
  if [ "$name" != batch ]; then note="x$(printf '%.2f' "$(echo "$w / $base" | bc -l)")"; fi
  printf '%-15s %10.3f %10.3f  %s\n' "$name" "$w" "$c" "$note"
done
same=$(echo "${wall[batch-measures]}" | median)
echo "The window's run against the same work (--measures): x$(printf '%.2f' \
  "$(echo "$(echo "${wall[window]}" | median) / $same" | bc -l)") (target <= 1.10)"
echo "Load average: $(cut -d' ' -f1-3 /proc/loadavg)"
