#!/usr/bin/env bash
# Proves the Slurm recipe end to end: check.sh [LEXIDRIFT_BATCH]. Starts a one-node Slurm
# cluster on 127.0.0.1 of its own (munged, slurmctld and slurmd, each in the foreground with its
# files in a scratch folder; proctrack/linuxproc and task/none, so no cgroups or systemd are
# needed), submits lexidrift-shards.sbatch as an array of 4 over a generated corpus, merges the
# tables with merge.sh and compares the result with one run's table, byte for byte, in TSV and in
# JSON Lines; a shard removed fails the merge, and run again alone completes it. The daemons it started are
# stopped by their pids, whatever happens. Needs root (slurmd runs the tasks as the submitter).
set -euo pipefail
source "$(dirname "$0")/../common.sh"
"$here/deps.sh" "${slurm_packages[@]}"
slurm=$here/slurm
batch=$(realpath "${1:-$root/build/ci/cli/lexidrift-batch}")
shards=4
# Ports of their own, so that another cluster on the machine is no obstacle.
ctld_port=${LEXIDRIFT_SLURMCTLD_PORT:-26817}
slurmd_port=${LEXIDRIFT_SLURMD_PORT:-26818}

state=$(mktemp -d /tmp/lexidrift-slurm.XXXXXX)
chmod 755 "$state"
pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$state"
}
trap stop EXIT
fail() {
  echo "slurm check: $*" >&2
  for log in "$state"/*.log; do echo "== $log" >&2; tail -n 20 "$log" >&2; done
  exit 1
}

# munge: a key of its own, its socket in the scratch folder.
dd if=/dev/urandom of="$state/munge.key" bs=1024 count=1 status=none
chmod 600 "$state/munge.key"
munged --foreground --force --socket="$state/munge.socket" --key-file="$state/munge.key" \
  --pid-file="$state/munged.pid" --log-file="$state/munged.log" \
  --seed-file="$state/munged.seed" >/dev/null 2>&1 &
pids+=($!)

cores=$(nproc)
cat >"$state/slurm.conf" <<CONF
ClusterName=lexidrift
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$state/munge.socket
StateSaveLocation=$state/ctld
SlurmdSpoolDir=$state/slurmd
SlurmctldPidFile=$state/slurmctld.pid
SlurmdPidFile=$state/slurmd.pid
SlurmctldLogFile=$state/slurmctld.log
SlurmdLogFile=$state/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cores State=UNKNOWN
PartitionName=check Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
mkdir -p "$state/ctld" "$state/slurmd"
export SLURM_CONF=$state/slurm.conf
for _ in $(seq 50); do [[ -S $state/munge.socket ]] && break; sleep 0.1; done
[[ -S $state/munge.socket ]] || fail "munged did not start"
slurmctld -D -i >/dev/null 2>&1 &
pids+=($!)
slurmd -D -N localhost >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [[ $(sinfo -h -n localhost -o %t 2>/dev/null) == idle ]] && break
  sleep 0.3
done
[[ $(sinfo -h -n localhost -o %t 2>/dev/null) == idle ]] || fail "the node did not come up"

# A generated corpus of short texts, its list, and the table of one run.
work=$state/work
mkdir -p "$work"
chmod -R 777 "$work"
(cd "$work" && awk 'BEGIN {
  srand(11);
  for (t = 1; t <= 60; t++) {
    file = sprintf("text%02d.txt", t); n = 50 + int(rand() * 500);
    for (i = 0; i < n; i++) printf "w%d%s", int(rand() * (20 + t)), (i % 12 == 11 ? "\n" : " ") > file;
    close(file); print ENVIRON["PWD"] "/" file > "list";
  }
}')
"$batch" --measures --no-reports --list "$work/list" >"$work/one.tsv" 2>/dev/null

"$batch" --measures --no-reports --format jsonl --list "$work/list" >"$work/one.jsonl" 2>/dev/null

# submit OUT ARRAY [OPTION ...]: the array job over the list, waited for.
submit() {
  local out=$1 array=$2
  shift 2
  LEXIDRIFT_BATCH=$batch sbatch --wait --array="$array" --chdir="$work" \
    --output="$work/task-%a.log" "$slurm/lexidrift-shards.sbatch" "$work/list" "$out" "$@" \
    >"$work/submitted" || fail "the array job $array failed: $(cat "$work"/task-*.log 2>/dev/null)"
}
# merged OUT FORMAT: merges OUT's tables, which must be one run's table byte for byte, in list
# order, with the row count said.
merged() {
  bash "$slurm/merge.sh" "$1" >"$work/merged.$2" 2>"$work/merge.err" ||
    fail "the merge of $1 failed: $(cat "$work/merge.err")"
  cmp -s "$work/one.$2" "$work/merged.$2" || fail "the merged $2 table differs from one run's"
  grep -qx "merge: 60 rows from $shards shards" "$work/merge.err" ||
    fail "the merge did not count 60 rows: $(cat "$work/merge.err")"
}

# The output folder is made by the tasks; N is written once, into it.
submit "$work/tables" "1-$shards"
[[ $(cat "$work/tables/shards") == "$shards" ]] || fail "N is not in $work/tables/shards"
merged "$work/tables" tsv
# A shard lost is found by the merge, which writes nothing; run again alone, it completes it.
rm "$work/tables/shard-3.tsv"
if bash "$slurm/merge.sh" "$work/tables" >"$work/merged.tsv" 2>"$work/merge.err"; then
  fail "the merge of a table set without shard 3 succeeded"
fi
grep -q "shard 3 of $shards has no table" "$work/merge.err" || fail "the merge did not name shard 3"
[[ ! -s $work/merged.tsv ]] || fail "the merge without shard 3 wrote rows"
submit "$work/tables" 3
merged "$work/tables" tsv
# JSON Lines tables: named so, and merged without a header line to strip.
submit "$work/tables-jsonl" "1-$shards" --measures --no-reports --format jsonl
[[ -f $work/tables-jsonl/shard-1.jsonl ]] || fail "the JSON Lines tables are not named .jsonl"
merged "$work/tables-jsonl" jsonl
echo "slurm check: $shards array tasks, 60 texts in TSV and JSON Lines, a shard run again alone; the merged tables are one run's"
