#!/usr/bin/env bash
# CI's second step, after `scripts/test.sh ci`:
# - the format check (.clang-format), the core's includes (scripts/check-includes.py) and
#   clang-tidy (.clang-tidy) on core/ and cli/;
# - the core's tests again with its SIMD blocks compiled out (preset `scalar`);
# - the core and the batch command on portable POSIX calls only (preset `posix`), and a check that
#   no file of the core outside its platform layer includes a system header;
# - the batch command for Windows (scripts/windows.sh: mingw-w64, its libraries cached outside
#   the checkout), its zip, and the core's and the batch command's tests under wine64; then the
#   same texts through the Linux and the Windows build, every report and table compared
#   (scripts/windows-golden.sh);
# - every test again under AddressSanitizer and UndefinedBehaviorSanitizer, leak checks on
#   (preset `asan`: the core, the batch command and the window);
# - each fuzz target for a bounded time;
# - the Python wheel, installed into a fresh venv and tested there (scripts/python-wheel.sh),
#   then in a minimal Debian 12 root without ICU or simdjson (scripts/python-minimal-root.sh);
# - the R package: R CMD check --as-cran, installed, and the same numbers as the batch command
#   (scripts/r-check.sh);
# - the Debian package, built and checked unpacked into a scratch root (scripts/package-check.sh);
# - the Slurm recipe on a one-node cluster of its own on 127.0.0.1 (scripts/slurm/check.sh);
# - the windows on a virtual X server with a window manager, driven as a user drives them
#   (scripts/screenshots.sh on the ci build: the drifting sample's low stretch clicked to its
#   words, two runs side by side and compared, what only a window manager shows), bounded.
# Any finding or sanitizer report fails the run (-fno-sanitize-recover=all, halt_on_error).
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}" \
  "${lint_packages[@]}"
cd "$root"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
/usr/bin/python3 scripts/check-includes.py  # the core's front door, and no include circle
# The compile commands of the ci build, which scripts/test.sh ci has configured.
[ -f build/ci/compile_commands.json ] || cmake --preset ci >/dev/null
run-clang-tidy-14 -quiet -p build/ci "$root/(core|cli)/.*\.cpp" >build/clang-tidy.log 2>&1 ||
  { grep -E -A4 'error:' build/clang-tidy.log >&2; exit 1; }

cmake --preset scalar
cmake --build --preset scalar -j 2
ctest --preset scalar -j 2

system_headers='^#include <(unistd|fcntl|signal|sched|dirent|pthread|windows|io|direct|limits)\.h>|^#include <(sys|linux|mach)/'
mapfile -t core_files < <(git ls-files 'core/*.cpp' 'core/*.h' ':!core/platform/*')
if grep -nE "$system_headers" "${core_files[@]}"; then
  echo "ci-extra: only core/platform/ may include a system header" >&2
  exit 1
fi
cmake --preset posix
cmake --build --preset posix -j 2
ctest --preset posix -j 2
LEXIDRIFT_JOBS=2 bash scripts/windows.sh
bash scripts/windows-golden.sh build/ci/cli/lexidrift-batch build/windows/cli/lexidrift-batch.exe

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake --preset asan
cmake --build --preset asan -j 2
ctest --preset asan -j 2
bash scripts/fuzz.sh 20
bash scripts/python-wheel.sh ci
bash scripts/python-minimal-root.sh ci
bash scripts/r-check.sh build/ci/cli/lexidrift-batch
bash scripts/package-check.sh
bash scripts/slurm/check.sh build/ci/cli/lexidrift-batch
LEXIDRIFT_SCREENSHOTS_PRESET=ci timeout 600 bash scripts/screenshots.sh
