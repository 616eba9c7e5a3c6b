#!/usr/bin/env bash
# Times lexidrift-batch against `wc -w` on a generated 200 MB English-like text (and on ten of
# it in a row, 2 GB, made for the run and deleted after it) and prints medians, ratios,
# throughput and peak memory against its bound: 64 MB + 64 bytes per distinct word. Every
# command runs once to warm the page cache, then all of them take turns, round after round, so that a busy machine slows them alike.
# The cost of --measures, all of them and three by name, is timed on a 50 MB text
# (LEXIDRIFT_BENCH_MEASURES_MB) against the plain run on it. wc -w and mode 0 also run beside a
# busy loop that takes one core, as on a shared machine.
#
#   bash bench/compare.sh            # LEXIDRIFT_BENCH_RUNS=5 rounds, LEXIDRIFT_BENCH_MB=200
#   bash bench/compare.sh OTHER      # and every batch command also with the batch command OTHER
#                                    # (another build), each right after this build's run of it,
#                                    # the two side by side at the end
#
# The texts are kept in build/bench/bench-data (LEXIDRIFT_BENCH_DATA) and made again only
# when missing. Reports are deleted before each run, so no run pays for truncating old ones, and
# after it, so that no run waits for the system writing back another's (the 2 GB text's reports
# are 2.4 GB).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}"
cd "$root"

other=
if [ $# -gt 0 ]; then
  other=$(realpath "$1")
  [ -x "$other" ] || { echo "compare.sh: $1 is not a program" >&2; exit 2; }
fi
runs=${LEXIDRIFT_BENCH_RUNS:-5}
mb=${LEXIDRIFT_BENCH_MB:-200}
naive_mb=1
data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}

cmake --preset bench >/dev/null
cmake --build --preset bench -j 2 --target lexidrift-batch lexidrift-corpus lexidrift-naive \
  >/dev/null
bin=$root/build/bench
batch=$bin/cli/lexidrift-batch

mkdir -p "$data"
# make_text NAME MB LAYOUT ENCODING
make_text() {
  local file=$data/$1-seed1-$2mb.txt
  if [ ! -s "$file" ]; then
    echo "Generating $file" >&2
    "$bin/bench/lexidrift-corpus" --seed 1 --mb "$2" --layout "$3" --encoding "$4" "$file"
  fi
  echo "$file"
}
prose=$(make_text english-prose "$mb" prose utf8)
prose16=$(make_text english-prose-utf16le "$mb" prose utf16le)
lines=$(make_text english-lines "$mb" lines utf8)
spaces=$(make_text english-spaces "$mb" spaces utf8)
tabs=$(make_text english-tabs "$mb" tabs utf8)
small=$(make_text english-prose "$naive_mb" prose utf8)
big=$data/english-prose-seed1-$((10 * mb))mb.txt
trap 'rm -f "$big" "${big%????}"_*_LX*.txt' EXIT
echo "Generating $big" >&2
for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$prose"; done >"$big"

# --measures keeps 4 bytes a token: timed on a smaller text next to the plain run on it, and on
# one whose words recur as in prose, so that its MTLD factors are short (MTLD about 60).
measures_mb=${LEXIDRIFT_BENCH_MEASURES_MB:-50}
middle=$(make_text english-prose "$measures_mb" prose utf8)
recurring=$data/recurring-prose-seed1-${measures_mb}mb.txt
if [ ! -s "$recurring" ]; then
  echo "Generating $recurring" >&2
  "$bin/bench/lexidrift-corpus" --seed 1 --mb "$measures_mb" --recurrence 0.35 "$recurring"
fi

# The commands, by name: what runs, and on which file (for MB/s and memory).
names=(wc L100 wcLoaded L100Loaded L10 L10000 mode2 mode3 mode4 mode4prose utf16 wcbig big plain
  measures measuresThree plainRecurring measuresRecurring)
declare -A command file mode
command[wc]="wc -w"
command[L100]="$batch --mode 0 --lag 100"
command[wcLoaded]="wc -w"
command[L100Loaded]="$batch --mode 0 --lag 100"
command[L10]="$batch --mode 0 --lag 10"
command[L10000]="$batch --mode 0 --lag 10000"
command[mode2]="$batch --mode 2 --lag 100"
command[mode3]="$batch --mode 3 --lag 100"
command[mode4]="$batch --mode 4 --lag 100"
command[mode4prose]="$batch --mode 4 --lag 100"
command[utf16]="$batch --mode 0 --lag 100"
command[plain]="$batch --mode 0 --lag 100"
command[measures]="$batch --mode 0 --lag 100 --measures"
command[measuresThree]="$batch --mode 0 --lag 100 --measures=MATTR,MTLD,HDD"
command[plainRecurring]="$batch --mode 0 --lag 100"
command[measuresRecurring]="$batch --mode 0 --lag 100 --measures"
command[wcbig]="wc -w"
command[big]="$batch --mode 0 --lag 100"
file[wc]=$prose file[L100]=$prose file[wcLoaded]=$prose file[L100Loaded]=$prose file[L10]=$prose file[L10000]=$prose
file[mode2]=$lines file[mode3]=$spaces file[mode4]=$tabs file[mode4prose]=$prose
file[utf16]=$prose16 file[wcbig]=$big file[big]=$big file[plain]=$middle file[measures]=$middle file[measuresThree]=$middle
file[plainRecurring]=$recurring file[measuresRecurring]=$recurring
mode[L100]=0 mode[L100Loaded]=0 mode[L10]=0 mode[L10000]=0 mode[mode2]=2 mode[mode3]=3 mode[mode4]=4
mode[mode4prose]=4 mode[utf16]=0 mode[big]=0 mode[plain]=0
# With OTHER: NAMEOther runs what NAME runs with the other build, right after it in each round.
if [ -n "$other" ]; then
  paired=()
  for name in "${names[@]}"; do
    paired+=("$name")
    if [[ ${command[$name]} == "$batch "* ]]; then
      command[${name}Other]="$other ${command[$name]#"$batch "}"
      file[${name}Other]=${file[$name]}
      paired+=("${name}Other")
    fi
  done
  names=("${paired[@]}")
fi

# distinct FILE MODE: the number of distinct words, found by a run whose one window holds the
# whole text (its only type count); kept beside the text.
distinct() {
  local cache=${1%.txt}.mode$2.distinct
  if [ ! -s "$cache" ]; then
    echo "Counting the distinct words of $(basename "$1") in mode $2" >&2
    local words
    words=$("$batch" --summary --mode "$2" --lag 1 "$1" | awk -F'\t' 'NR == 2 {print $2}')
    if [ "$words" -eq 0 ]; then echo 0 >"$cache"; else
      "$batch" --mode "$2" --lag "$words" "$1" >/dev/null
      head -c 40 "${1%????}_${words}_LXTYPE.txt" | tr -d '\r\n' >"$cache"
      rm -f "${1%????}"_*_LX*.txt
    fi
  fi
  cat "$cache"
}
declare -A bound
for name in "${names[@]}"; do
  [ -n "${mode[$name]:-}" ] || continue
  f=${file[$name]}
  [ "$name" = big ] && f=$prose  # the same text ten times: the same words
  bound[$name]=$((64 * 1024 * 1024 + 64 * $(distinct "$f" "${mode[$name]}")))
done

declare -A seconds memory
# run NAME: one timed run; appends its wall time and peak RSS (kB). A name ending in Loaded
# runs beside a busy loop on one core.
run() {
  local target=${file[$1]}
  rm -f "${target%????}"_*_LX*.txt
  local log start end busy=
  log=$(mktemp)
  if [[ $1 == *Loaded || $1 == *LoadedOther ]]; then
    (while :; do :; done) &
    busy=$!
  fi
  start=$EPOCHREALTIME
  # shellcheck disable=SC2086
  LC_ALL=C.UTF-8 /usr/bin/time -v -o "$log" ${command[$1]} "$target" >/dev/null
  end=$EPOCHREALTIME
  if [ -n "$busy" ]; then
    kill "$busy"
    wait "$busy" 2>/dev/null || true
  fi
  seconds[$1]+="$(echo "$end - $start" | bc) "
  memory[$1]+="$(awk -F': ' '/Maximum resident/ {print $2}' "$log") "
  rm -f "$log" "${target%????}"_*_LX*.txt
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
bytes() { stat -c %s "$1"; }

echo "Warming the page cache" >&2
for name in "${names[@]}"; do run "$name"; done
seconds=() memory=()
for ((round = 1; round <= runs; round++)); do
  echo "Round $round of $runs" >&2
  for name in "${names[@]}"; do run "$name"; done
done

declare -A med rss labels
for name in "${names[@]}"; do
  med[$name]=$(echo "${seconds[$name]}" | median)
  rss[$name]=$(echo "${memory[$name]}" | median)
done
per_byte() { echo "${med[$1]} / $(bytes "${file[$1]}")" | bc -l; }
ratio() { printf '%.3f' "$(echo "$1 / $2" | bc -l)"; }
verdict() { if [ "$(echo "$1 <= $2" | bc -l)" = 1 ]; then echo "ok"; else echo "MISSED"; fi; }

printf '\nMedians of %d alternating runs, warm page cache, %s, %d cores (shared machine)\n' \
  "$runs" "$(date -u +%F)" "$(nproc)"
printf 'Text: %s (%d bytes)\n\n' "$(basename "$prose")" "$(bytes "$prose")"
printf '%-32s %9s %8s %8s  %s\n' "command" "median s" "MB/s" "RSS MB" "compared with"
for name in "${names[@]}"; do
  [[ $name == *Other ]] && continue
  size=$(bytes "${file[$name]}")
  mbps=$(printf '%.0f' "$(echo "$size / 1000000 / ${med[$name]}" | bc -l)")
  mem=$(printf '%.0f' "$(echo "${rss[$name]} / 1024" | bc -l)")
  case $name in
    wc) label="wc -w" note="" ;;
    wcbig) label="wc -w, 2 GB" note="" ;;
    big)
      r=$(ratio "${med[big]}" "${med[wcbig]}")
      r10=$(ratio "${med[big]}" "$(echo "10 * ${med[L100]}" | bc -l)")
      label="batch --mode 0 --lag 100, 2 GB" note="wc -w: x$r; 10 x L=100: x$r10, target <= 1.0 $(verdict "$r10" 1.0)" ;;
    mode4prose)
      r=$(ratio "$(per_byte "$name")" "$(per_byte L100)")
      label="batch --mode 4, text without tabs" note="mode 0 per byte: x$r, target <= 1.5 $(verdict "$r" 1.5)" ;;
    L100)
      r=$(ratio "${med[L100]}" "${med[wc]}")
      label="batch --mode 0 --lag 100" note="wc -w: x$r, target <= 0.7 $(verdict "$r" 0.7)" ;;
    wcLoaded) label="wc -w, a core busy" note="" ;;
    L100Loaded)
      r=$(ratio "${med[L100Loaded]}" "${med[wcLoaded]}")
      label="batch --lag 100, a core busy" note="wc -w beside it: x$r, target <= 0.7 $(verdict "$r" 0.7)" ;;
    L10)
      r=$(ratio "${med[L10]}" "${med[L100]}")
      label="batch --mode 0 --lag 10" note="L=100: x$r" ;;
    L10000)
      r=$(ratio "${med[L10000]}" "${med[L100]}")
      label="batch --mode 0 --lag 10000" note="L=100: x$r, target <= 1.1 $(verdict "$r" 1.1)" ;;
    mode2)
      r=$(ratio "$(per_byte "$name")" "$(per_byte L100)")
      label="batch --mode 2 --lag 100" note="mode 0 per byte: x$r, target <= 1.5 $(verdict "$r" 1.5)" ;;
    mode3 | mode4)
      r=$(ratio "$(per_byte "$name")" "$(per_byte L100)")
      label="batch --mode ${name#mode} --lag 100" note="mode 0 per byte: x$r, target <= 1.2 $(verdict "$r" 1.2)" ;;
    utf16)
      r=$(ratio "${med[utf16]}" "${med[L100]}")
      label="batch UTF-16 twin, --lag 100" note="UTF-8 twin: x$r, target <= 1.5 $(verdict "$r" 1.5)" ;;
    plain) label="batch --lag 100, ${measures_mb} MB text" note="" ;;
    measures)
      r=$(ratio "${med[measures]}" "${med[plain]}")
      label="the same with --measures" note="without: x$r, target <= 1.5 $(verdict "$r" 1.5)" ;;
    measuresThree)
      r=$(ratio "${med[measuresThree]}" "${med[plain]}")
      label="--measures=MATTR,MTLD,HDD" note="without: x$r" ;;
    plainRecurring) label="batch --lag 100, recurring words" note="" ;;
    measuresRecurring)
      r=$(ratio "${med[measuresRecurring]}" "${med[plainRecurring]}")
      label="the same with --measures" note="without: x$r, target <= 1.5 $(verdict "$r" 1.5)" ;;
  esac
  if [ -n "${bound[$name]:-}" ]; then
    limit=$(printf '%.0f' "$(echo "${bound[$name]} / 1048576" | bc -l)")
    note+="; RSS <= $limit MB $(verdict "$((${rss[$name]} * 1024))" "${bound[$name]}")"
  fi
  printf '%-32s %9.3f %8s %8s  %s\n' "$label" "${med[$name]}" "$mbps" "$mem" "$note"
  labels[$name]=$label
done

if [ -n "$other" ]; then
  printf '\nThis build against %s, the same rounds (medians):\n' "$other"
  printf '%-32s %9s %9s %8s %14s\n' "command" "this s" "other s" "ratio" "RSS MB"
  for name in "${names[@]}"; do
    [ -n "${command[${name}Other]:-}" ] || continue
    printf '%-32s %9.3f %9.3f %8s %6.0f / %-6.0f\n' "${labels[$name]}" "${med[$name]}" \
      "${med[${name}Other]}" "x$(ratio "${med[$name]}" "${med[${name}Other]}")" \
      "$(echo "${rss[$name]} / 1024" | bc -l)" "$(echo "${rss[${name}Other]} / 1024" | bc -l)"
  done
fi

# The baseline that recounts every window, on a small text: its cost grows with L, ours not.
printf '\nRecounting every window (bench/NaiveRecount.cpp) on %s (%d bytes), one run each:\n' \
  "$(basename "$small")" "$(bytes "$small")"
printf '%-8s %12s %12s  %s\n' "L" "recount s" "batch s" "same MATTR and hapax ratio"
for lag in 10 100 1000; do
  rm -f "${small%????}"_*_LX*.txt
  start=$EPOCHREALTIME
  naive_out=$("$bin/bench/lexidrift-naive" --lag "$lag" "$small")
  mid=$EPOCHREALTIME
  # head leaves before "Done!" is written: the batch command's broken pipe is expected here.
  batch_out=$("$batch" --summary --lag "$lag" "$small" 2>/dev/null | head -n 2) || true
  end=$EPOCHREALTIME
  same=no
  [ "$naive_out" = "$batch_out" ] && same=yes
  printf '%-8s %12.3f %12.3f  %s\n' "$lag" "$(echo "$mid - $start" | bc)" \
    "$(echo "$end - $mid" | bc)" "$same"
done
rm -f "${small%????}"_*_LX*.txt "${middle%????}"_*_LX*.txt "${recurring%????}"_*_LX*.txt "${prose%????}"_*_LX*.txt "${prose16%????}"_*_LX*.txt \
  "${lines%????}"_*_LX*.txt "${spaces%????}"_*_LX*.txt "${tabs%????}"_*_LX*.txt
