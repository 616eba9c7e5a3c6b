#!/usr/bin/env bash
# CI's second step, after scripts/test.sh: the core, the batch command and every test again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a bounded time.
# Any sanitizer report fails the run (-fno-sanitize-recover=all, halt_on_error).
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}"
cd "$root"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake --preset asan -DLEXIDRIFT_WERROR=ON
cmake --build --preset asan -j 2
ctest --preset asan -j 2
bash scripts/fuzz.sh 20
