#!/bin/bash
# Joins the shards' tables into one table in list order: merge.sh OUT [N] > table. N is the
# number of shards (read from OUT/shards, where lexidrift-shards.sbatch wrote it, unless given).
# The tables are TSV (shard-K.tsv: the header once, then the rows) or JSON Lines (shard-K.jsonl:
# the rows alone), one format for all. Shard K holds the K-th, (K+N)-th, ... texts of the list,
# so the merge takes one row of each shard in turn. Fails, writing nothing, unless every shard's
# table is there, whole, of one format and one header, with the rows a split of one list has
# (each shard as many as the next, or one more); prints the merged row count to standard error.
set -euo pipefail
out=${1:?the folder of the tables}
n=${2:-$(cat "$out/shards" 2>/dev/null || true)}
[[ $n =~ ^[1-9][0-9]*$ ]] || { echo "merge: no number of shards given or in $out/shards" >&2; exit 1; }
format=
tables=()
for ((k = 1; k <= n; k++)); do
  found=
  for suffix in tsv jsonl; do
    [[ -f $out/shard-$k.$suffix ]] && found=$suffix
  done
  [[ -n $found ]] || { echo "merge: shard $k of $n has no table in $out (run it again)" >&2; exit 1; }
  [[ -z $format || $format == "$found" ]] || { echo "merge: shard $k is $found, shard 1 $format" >&2; exit 1; }
  format=$found
  tables+=("$out/shard-$k.$found")
done
header=0
[[ $format == tsv ]] && header=1
merged=$(mktemp)
trap 'rm -f "$merged"' EXIT
awk -v header="$header" -v n="$n" '
  function fail(message) { print "merge: " message > "/dev/stderr"; failed = 1; exit 1 }
  BEGIN {
    for (k = 1; k <= n; k++) {
      file[k] = ARGV[k]
      if (header) {
        if ((getline line < file[k]) <= 0) fail(file[k] " has no header: not a whole table")
        if (k == 1) first = line
        else if (line != first) fail(file[k] " has another header than " file[1])
        if (k == 1) print line
      }
    }
    rows = 0
    for (;;) {
      for (k = 1; k <= n; k++) {
        got = (getline line < file[k])
        if (got < 0) fail("cannot read " file[k])
        if (got == 0) break
        print line
        rows++
      }
      if (got == 0) break
    }
    # Shard k has ended this round: every other one must have ended with it.
    for (j = 1; j <= n; j++) {
      if (j != k && (getline line < file[j]) > 0) fail(file[j] " has more rows than a split of one list gives beside " file[k])
    }
    print rows > "/dev/stderr"
    exit 0
  }' "${tables[@]}" >"$merged" 2>"$merged.count" || { cat "$merged.count" >&2; rm -f "$merged.count"; exit 1; }
rows=$(tail -n 1 "$merged.count")
rm -f "$merged.count"
cat "$merged"
echo "merge: $rows rows from $n shards" >&2
