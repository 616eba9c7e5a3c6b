#!/usr/bin/env bash
# Proves the Slurm recipe end to end: check.sh [LEXIDRIFT_BATCH]. Starts a one-node Slurm
# cluster on 127.0.0.1 of its own (munged, slurmctld and slurmd, each in the foreground with its
# files in a scratch folder; proctrack/linuxproc and task/none, so no cgroups or systemd are
# needed), submits lexidrift-shards.sbatch as an array of 4 over a generated corpus, merges the
# tables with merge.sh and compares the result with one run's table. The daemons it started are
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
mkdir -p "$work/out"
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

LEXIDRIFT_BATCH=$batch sbatch --wait --array=1-$shards --chdir="$work" \
  --output="$work/task-%a.log" "$slurm/lexidrift-shards.sbatch" "$work/list" "$work/out" \
  >"$work/submitted" || fail "the array job failed: $(cat "$work"/task-*.log 2>/dev/null)"
bash "$slurm/merge.sh" "$work/out" "$shards" >"$work/merged.tsv"
# The merge comes shard by shard; sorted, it is one run's table.
if ! diff <(sort "$work/one.tsv") <(sort "$work/merged.tsv") >/dev/null; then
  fail "the merged table differs from one run's"
fi
rows=$(($(wc -l <"$work/merged.tsv") - 1))
((rows == 60)) || fail "$rows rows, not 60"
echo "slurm check: $shards array tasks, $rows texts, the merged table is one run's"
