#!/usr/bin/env bash
# Builds Lexidrift and starts its window.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}"
cd "$root"
# The optimised programs alone (preset release: no tests, no Python module), so that the packages
# every build needs are all it takes.
cmake --preset release >/dev/null
cmake --build --preset release --target lexidrift lexidrift-batch
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "start.sh: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "The batch command needs none: build/release/cli/lexidrift-batch --help" >&2
  exit 1
fi
exec build/release/ui/lexidrift "$@"
