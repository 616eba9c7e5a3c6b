#!/bin/bash
# A Slurm array job that measures a corpus in N shards, one a task: task K runs
#   lexidrift-batch --shard K/N ... --list LIST
# and writes its table whole to OUT/shard-K.tsv (OUT/shard-K.jsonl with --format jsonl);
# merge.sh beside it joins them in list order. Submit it as
#   sbatch --array=1-N lexidrift-shards.sbatch LIST OUT [OPTION ...]
# where LIST holds one path a line (the same on every node: a shared file system), OUT is a
# folder every node can write (made if missing), and the options go to lexidrift-batch
# (default: --measures --no-reports). N is the array's size, written once into OUT/shards by the
# first submission: a failed shard is run again alone with
#   sbatch --array=K lexidrift-shards.sbatch LIST OUT [OPTION ...]
# which takes N from there (an array of another N into the same OUT is refused). Change for your
# cluster: the partition (#SBATCH --partition or sbatch -p), the time and memory per task, and
# LEXIDRIFT_BATCH if lexidrift-batch is not on the nodes' PATH. Installed with the program under
# /usr/share/lexidrift/slurm.
#SBATCH --job-name=lexidrift
#SBATCH --cpus-per-task=1
#SBATCH --output=lexidrift-%A_%a.log
set -euo pipefail
list=${1:?the list of texts}
out=${2:?the folder for the tables}
shift 2
options=("$@")
((${#options[@]})) || options=(--measures --no-reports)
k=${SLURM_ARRAY_TASK_ID:?submit as an array: sbatch --array=1-N}
mkdir -p "$out"
# N in one place: OUT/shards, written by the first task of the first submission to reach it.
if [[ ! -f $out/shards ]]; then
  if ((SLURM_ARRAY_TASK_MIN != 1)); then
    echo "$out/shards is missing: submit the whole array first (--array=1-N)" >&2
    exit 2
  fi
  (set -o noclobber && echo "$SLURM_ARRAY_TASK_MAX" >"$out/shards") 2>/dev/null || true
fi
n=$(<"$out/shards")
if ((SLURM_ARRAY_TASK_MIN == 1 && SLURM_ARRAY_TASK_MAX != n && SLURM_ARRAY_TASK_COUNT > 1)); then
  echo "$out holds the shards of $n, not $SLURM_ARRAY_TASK_MAX: use another folder" >&2
  exit 2
fi
if ((k < 1 || k > n)); then
  echo "task $k is no shard of 1 to $n" >&2
  exit 2
fi
# The table's format, for its name: the last --format given.
suffix=tsv
for ((i = 0; i < ${#options[@]}; i++)); do
  case ${options[i]} in
    --format=*) suffix=${options[i]#--format=} ;;
    --format) suffix=${options[i + 1]:-tsv} ;;
  esac
done
table=$out/shard-$k.$suffix
rm -f "$out"/shard-"$k".{tsv,jsonl}
# Written beside its name and renamed once the run has succeeded: a table that exists is whole.
"${LEXIDRIFT_BATCH:-lexidrift-batch}" --quiet --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --shard "$k/$n" "${options[@]}" --list "$list" >"$table.part"
mv "$table.part" "$table"
