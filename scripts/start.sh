#!/usr/bin/env bash
# Builds Lexidrift and starts its window.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}"
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev -j2 --target lexidrift
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "start.sh: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "The batch command needs none: build/dev/cli/lexidrift-batch --help" >&2
  exit 1
fi
exec build/dev/ui/lexidrift "$@"
