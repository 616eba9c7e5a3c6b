#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${test_packages[@]}"
cd "$root"
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake --preset dev -DLEXIDRIFT_WERROR=$werror
cmake --build --preset dev
ctest --preset dev -j 2
