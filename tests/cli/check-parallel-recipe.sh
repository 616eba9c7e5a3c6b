#!/usr/bin/env bash
# The README's GNU parallel recipe, end to end: check-parallel-recipe.sh BATCH. Four shards of a
# list run by parallel, their tables merged by the README's one line, give one run's rows, in
# TSV and in JSON Lines; merged by scripts/slurm/merge.sh, one run's table in its order.
set -euo pipefail
batch=$(realpath "$1")
merge=$(realpath "$(dirname "$0")/../../scripts/slurm/merge.sh")
cd "$(mktemp -d)" && trap 'rm -rf "$PWD"' EXIT
# 41 texts of 20 to 400 words from a small vocabulary, one of them empty.
awk 'BEGIN {
  srand(7);
  for (t = 1; t <= 41; t++) {
    file = sprintf("text%02d.txt", t); n = t == 13 ? 0 : 20 + int(rand() * 380);
    for (i = 0; i < n; i++) printf "w%d%s", int(rand() * (10 + t)), (i % 12 == 11 ? "\n" : " ") > file;
    if (n == 0) printf "" > file;
    close(file); print file > "list";
  }
}'
mkdir bin && ln -s "$batch" bin/lexidrift-batch
export PATH=$PWD/bin:$PATH
failed=0
for format in tsv jsonl; do
  # The recipe, as the README gives it.
  parallel -j 4 "lexidrift-batch --shard {}/4 --measures --no-reports --format $format --list list > shard-{}.$format" ::: 1 2 3 4
  if [[ $format == tsv ]]; then
    { head -n 1 shard-1.tsv; tail -q -n +2 shard-{1..4}.tsv; } >merged.tsv
  else
    cat shard-{1..4}.jsonl >merged.jsonl
  fi
  "$batch" --measures --no-reports --format $format --list list >one.$format 2>/dev/null
  if ! cmp -s <(sort one.$format) <(sort merged.$format) || [[ $(wc -l <merged.$format) -ne $(wc -l <one.$format) ]]; then
    echo "$format: the merged shards differ from one run" >&2
    diff <(sort one.$format) <(sort merged.$format) | head >&2
    failed=1
  fi
  [[ $(head -n 1 merged.$format) == $(head -n 1 one.$format) ]] || { echo "$format: another first line" >&2; failed=1; }
  # The cluster recipe's merge puts the same tables in list order: one run's, byte for byte.
  bash "$merge" . 4 >ordered.$format 2>/dev/null && cmp -s one.$format ordered.$format ||
    { echo "$format: merge.sh does not give one run's table" >&2; failed=1; }
  rm shard-*.$format
done
exit $failed
