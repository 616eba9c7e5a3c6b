#!/usr/bin/env bash
# Starts Lexidrift on a virtual X server and captures its windows into docs/ for the README:
# the main window with a file listed, the info window, and the info window's documentation.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" xvfb xdotool imagemagick
cd "$root"
cmake --preset dev >/dev/null
cmake --build --preset dev -j2 --target lexidrift

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# The program's own settings and runtime folders, so nothing of the user's is touched.
mkdir -m 700 "$work/runtime"
cp samples/sample.txt "$work/"
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
  build/dev/ui/lexidrift &
pids+=($!)

# Without a window manager a window gets the keyboard only by being focused explicitly.
main=$(xdotool search --sync --onlyvisible --name '^Lexidrift$' | head -n 1)
sleep 1
xdotool windowfocus --sync "$main"
xdotool type --delay 5 "$work/sample.txt"
sleep 0.5
mkdir -p docs
import -window "$main" docs/main-window.png

# Info: 450, 355 (75 x 25) in the main window; Documentation: 384, 482 (96 x 25) in Info.
xdotool mousemove --window "$main" 487 367 click 1
info=$(xdotool search --sync --onlyvisible --name '^Info$' | head -n 1)
sleep 1
import -window "$info" docs/info-window.png
xdotool mousemove --window "$info" 432 494 click 1
sleep 0.5
import -window "$info" docs/info-documentation.png
echo "Screenshots written to docs/: main-window.png info-window.png info-documentation.png"
