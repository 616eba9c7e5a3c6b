#!/bin/bash
# A Slurm array job that measures a corpus in shards: array task K of N runs
#   lexidrift-batch --shard K/N ... --list LIST
# and writes its table to OUT/shard-K.tsv; scripts/slurm/merge.sh (or the one-line merge in the
# README) joins them. Submit it as
#   sbatch --array=1-N scripts/slurm/lexidrift-shards.sbatch LIST OUT [OPTION ...]
# where LIST holds one path a line (the same on every node: a shared file system), OUT is a
# folder every node can write, and the options go to lexidrift-batch (default: --measures
# --no-reports). Change for your cluster: the partition (#SBATCH --partition or sbatch -p), the
# array size N (any number; the tasks must be numbered 1 to N), the time and memory per task,
# and LEXIDRIFT_BATCH if lexidrift-batch is not on the nodes' PATH.
#SBATCH --job-name=lexidrift
#SBATCH --cpus-per-task=1
#SBATCH --output=lexidrift-%A_%a.log
set -euo pipefail
list=${1:?the list of texts}
out=${2:?the folder for the tables}
shift 2
options=("$@")
((${#options[@]})) || options=(--measures --no-reports)
first=${SLURM_ARRAY_TASK_MIN:?submit as an array: sbatch --array=1-N}
if ((first != 1)); then
  echo "the array must be numbered from 1 (--array=1-N)" >&2
  exit 2
fi
k=$SLURM_ARRAY_TASK_ID
n=$SLURM_ARRAY_TASK_MAX
# Written beside its name and renamed once whole: a table that exists is complete.
"${LEXIDRIFT_BATCH:-lexidrift-batch}" --quiet --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --shard "$k/$n" "${options[@]}" --list "$list" >"$out/shard-$k.tsv.part"
mv "$out/shard-$k.tsv.part" "$out/shard-$k.tsv"
