#!/usr/bin/env bash
# Builds everything and runs every test, with the preset named as the argument [dev]; CI passes
# `ci`, the same build with warnings as errors.
set -euo pipefail
source "$(dirname "$0")/common.sh"
# The ci preset compiles the benchmarks too, so that a new mode or measure they miss fails there.
"$here/deps.sh" "${build_packages[@]}" "${test_packages[@]}" "${python_packages[@]}" \
  "${bench_packages[@]}"
cd "$root"
preset=${1:-dev}
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j 2
