#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs each for SECONDS [20] on its seed corpus in
# fuzz/corpus/. New inputs go to a scratch corpus, crashes to build/fuzz/crashes/; any crash or
# sanitizer report fails the script.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${fuzz_packages[@]}"
cd "$root"
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p build/fuzz/crashes
for target in decode_cut run_state lag_size; do
  scratch=$(mktemp -d)
  log=build/fuzz/$target.log
  status=0
  build/fuzz/fuzz/${target}_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build/fuzz/crashes/ "$scratch" "fuzz/corpus/$target" >"$log" 2>&1 ||
    status=$?
  rm -rf "$scratch"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "${target}_fuzzer failed (status $status); the input is in build/fuzz/crashes/" >&2
    exit 1
  fi
  echo "${target}_fuzzer: $(grep -E '^Done' "$log")"
done
