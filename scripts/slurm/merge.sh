#!/bin/bash
# Joins the shards' tables into one: merge.sh OUT N > table.tsv. The header once, then every
# shard's lines, shard by shard; fails if a shard's table is missing. For JSON Lines tables
# (--format jsonl), which have no header, `cat OUT/shard-*.tsv` is the merge.
set -euo pipefail
out=${1:?the folder of the tables}
n=${2:?the number of shards}
tables=()
for ((k = 1; k <= n; k++)); do
  [[ -f $out/shard-$k.tsv ]] || { echo "shard $k of $n has no table" >&2; exit 1; }
  tables+=("$out/shard-$k.tsv")
done
head -n 1 "${tables[0]}"
tail -q -n +2 "${tables[@]}"
