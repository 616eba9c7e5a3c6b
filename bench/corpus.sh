#!/usr/bin/env bash
# Times lexidrift-batch on generated corpora: 500 texts of about 2,300 words (the size of a
# standard corpus of American English), 20,000 essays of about 300 words, and 4 long texts of
# 20 MB; each also as one file of the same words (the counting alone), and as JSON Lines.
# Every command runs once to warm the page cache, then all take turns for LEXIDRIFT_BENCH_RUNS
# rounds [5]; prints medians of wall time, texts/s, MB/s, peak RSS, the ratio to the same words
# in one file, and the cost per text above that. "new" runs find no reports (they are deleted
# before each run, untimed), "replacing" runs replace the last run's.
#
#   bash bench/corpus.sh        # the corpora are kept in build/bench/bench-data/corpora
#   LEXIDRIFT_BENCH_CORPORA="short essays" bash bench/corpus.sh    # some of them
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}"
cd "$root"

runs=${LEXIDRIFT_BENCH_RUNS:-5}
data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}/corpora
cmake --preset bench >/dev/null
cmake --build --preset bench -j 2 --target lexidrift-batch lexidrift-corpus lexidrift-file-floor \
  >/dev/null
bin=$root/build/bench
batch=$bin/cli/lexidrift-batch
corpus_tool=$bin/bench/lexidrift-corpus
floor_tool=$bin/bench/lexidrift-file-floor

mkdir -p "$data"
# make_corpus NAME TEXTS MB: a folder of TEXTS texts of MB each, its list, the same texts in one
# file (one a line) and as JSON Lines.
make_corpus() {
  local folder=$data/$1
  if [ ! -s "$folder/list.txt" ]; then
    echo "Generating $folder" >&2
    rm -rf "$folder"
    "$corpus_tool" --texts "$2" --mb "$3" "$folder"
    "$corpus_tool" --texts "$2" --mb "$3" --jsonl "$data/$1.jsonl"
    xargs cat <"$folder/list.txt" >"$data/$1.one.txt"
  fi
}
make_corpus short 500 0.0145
make_corpus essays 20000 0.0019
make_corpus long 4 20

reports_of() { find "$data/$1" -name '*_LX*.txt' -delete; }
names=()
declare -A command prepare
# add NAME PREPARE COMMAND...: a command to time, PREPARE run (untimed) before each run.
add() {
  local name=$1 prep=$2
  shift 2
  names+=("$name")
  prepare[$name]=$prep
  command[$name]=$(printf '%q ' "$@")
}
out=$data/out
for corpus in ${LEXIDRIFT_BENCH_CORPORA:-short essays long}; do
  list=$data/$corpus/list.txt
  add "$corpus one file" "rm -f $data/${corpus}.one_100_LX*" "$batch" --jobs 1 "$data/$corpus.one.txt"
  add "$corpus one file, --no-reports" : "$batch" --jobs 1 --no-reports "$data/$corpus.one.txt"
  for jobs in 1 2; do
    add "$corpus --jobs $jobs new" "reports_of $corpus" "$batch" --jobs $jobs --list "$list"
    add "$corpus --jobs $jobs --no-reports" : "$batch" --jobs $jobs --no-reports --list "$list"
  done
  add "$corpus --jobs 1 replacing" : "$batch" --jobs 1 --list "$list"
  add "$corpus --jobs 1 --reports DIR" "rm -rf $out" "$batch" --jobs 1 --reports "$out" --list "$list"
  for jobs in 1 2; do
    add "$corpus JSON Lines --jobs $jobs --no-reports" : "$batch" --jobs $jobs --no-reports \
      --jsonl-text text --jsonl-id id "$data/$corpus.jsonl"
  done
done

declare -A times rss
# Wall time to the microsecond from the shell's clock (time's %e has 10 ms steps, as long as a
# whole run of the 500 texts); peak RSS from time.
run() {
  local name=$1 line start end
  eval "${prepare[$name]}"
  start=$EPOCHREALTIME
  line=$(eval "/usr/bin/time -f '%M' ${command[$name]}" 2>&1 >/dev/null | tail -n 1)
  end=$EPOCHREALTIME
  times[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') "
  rss[$name]=$line
}
for name in "${names[@]}"; do run "$name"; done  # warm-up
for name in "${names[@]}"; do times[$name]=""; done
for ((round = 1; round <= runs; round++)); do
  echo "round $round of $runs (load $(cut -d' ' -f1 /proc/loadavg))" >&2
  for name in "${names[@]}"; do run "$name"; done
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"\
  "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; medians of $runs"
printf '| %s | %s | %s | %s | %s | %s | %s |\n' run "median s" texts/s MB/s "peak RSS" \
  "x one file" "ms/text above one file"
echo "|---|---|---|---|---|---|---|"
for name in "${names[@]}"; do
  corpus=${name%% *}
  texts=$(wc -l <"$data/$corpus/list.txt")
  bytes=$(stat -c %s "$data/$corpus.one.txt")
  base=$(median "${times[$corpus one file]}")
  [[ $name == *no-reports* ]] && base=$(median "${times[$corpus one file, --no-reports]}")
  t=$(median "${times[$name]}")
  awk -v n="$name" -v t="$t" -v texts="$texts" -v bytes="$bytes" -v base="$base" -v rss="${rss[$name]}" \
    'BEGIN { printf "| %s | %.4f | %.0f | %.1f | %.0f MB | x%.2f | %.3f |\n", n, t, texts / t,
             bytes / t / 1e6, rss / 1024, t / base, (t - base) * 1000 / texts }'
done
# The floor under the per-text cost: the file system's work alone for four files of the sizes of
# each text's reports, created, written and renamed (lexidrift-file-floor), medians of the rounds.
echo
echo "| floor: 4 files a text, created, written, renamed | new, us/text | replacing, us/text |"
echo "|---|---|---|"
for corpus in ${LEXIDRIFT_BENCH_CORPORA:-short essays long}; do
  list=$data/$corpus/list.txt
  "$batch" --jobs 1 --list "$list" >/dev/null
  fresh="" replacing=""
  for ((round = 1; round <= runs; round++)); do
    read -r f r < <("$floor_tool" "$list" 100)
    fresh+="$f " replacing+="$r "
  done
  echo "| $corpus | $(median "$fresh") | $(median "$replacing") |"
done
reports_of short
reports_of essays
reports_of long
rm -rf "$out"
