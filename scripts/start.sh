#!/usr/bin/env bash
# Builds Lexidrift and starts it on the sample text shipped in samples/.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}"
cd "$root"
cmake --preset dev -DLEXIDRIFT_BUILD_TESTS=OFF >/dev/null
cmake --build --preset dev --target lexidrift-batch
work=$(mktemp -d)
cp samples/sample.txt "$work/"
build/dev/cli/lexidrift-batch --summary "$work/sample.txt"
echo "Reports written to $work:"
ls "$work"
