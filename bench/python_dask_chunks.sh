#!/usr/bin/env bash
# lexidrift.dask.measures for chunks of several sizes (bench/python_dask_chunks.py) on 4 worker
# processes pinned to LEXIDRIFT_BENCH_CPUS [4-7], over 500 and 10,000 short texts (0.013 MB, about 2,300
# words) and 40 long ones (5 MB), from the optimised bench build.
#
#   bash bench/python_dask_chunks.sh     # LEXIDRIFT_BENCH_RUNS=5 rounds
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${bench_packages[@]}" "${python_packages[@]}"
cd "$root"

data=${LEXIDRIFT_BENCH_DATA:-$root/build/bench/bench-data}
cmake --preset bench -DLEXIDRIFT_BUILD_PYTHON=ON >/dev/null
cmake --build --preset bench -j 2 --target lexidrift-corpus _lexidrift >/dev/null
bin=$root/build/bench
lists=()
for corpus in 500:0.013 10000:0.013 40:5; do
  folder=$data/python-corpus-${corpus%:*}-of-${corpus#*:}mb
  if [ ! -s "$folder/list.txt" ]; then
    echo "Generating $folder" >&2
    "$bin/bench/lexidrift-corpus" --texts "${corpus%:*}" --mb "${corpus#*:}" "$folder"
  fi
  lists+=("$folder/list.txt")
done
PYTHONPATH=$bin/python taskset -c "${LEXIDRIFT_BENCH_CPUS:-4-7}" /usr/bin/python3 \
  "$root/bench/python_dask_chunks.py" --runs "${LEXIDRIFT_BENCH_RUNS:-5}" "${lists[@]}"
