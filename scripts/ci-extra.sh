#!/usr/bin/env bash
# CI's second step, after scripts/test.sh: the format check; the core, the batch command and
# every test again under AddressSanitizer and UndefinedBehaviorSanitizer; then each fuzz target
# for a bounded time; then the Debian package, built and checked as installed.
# Any sanitizer report fails the run (-fno-sanitize-recover=all, halt_on_error).
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}" \
  "${lint_packages[@]}"
cd "$root"
# The code follows .clang-format; a file that does not fails the run.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake --preset asan -DLEXIDRIFT_WERROR=ON
cmake --build --preset asan -j 2
ctest --preset asan -j 2
bash scripts/fuzz.sh 20
bash scripts/package-check.sh
