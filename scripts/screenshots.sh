#!/usr/bin/env bash
# Starts Lexidrift on a virtual X server with a window manager (openbox) and captures its windows
# into docs/ for the README: the main window with a file listed, the info window, its
# documentation, the results window after a run (its drift plot, zoomed in, its distributions),
# and the progress display of a long run. On the way it checks what only a window manager shows:
# the info window is owned by the main window (WM_TRANSIENT_FOR), asks for no taskbar button and
# comes back where the user left it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" xvfb xdotool imagemagick openbox x11-utils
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
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
openbox --config-file /dev/null >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

# The program's own settings and runtime folders, so nothing of the user's is touched.
mkdir -m 700 "$work/runtime"
cp samples/sample.txt "$work/"
# Started in $work, so that a text there can be listed by its name alone.
(cd "$work" && XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
  exec "$root/build/dev/ui/lexidrift") &
pids+=($!)

# Client-area positions of the controls used (left, top, width, height in the window):
# Process 8, 355 (75 x 25) and Info 450, 355 (75 x 25) in the main window; Documentation
# 384, 482 (96 x 25) and Close 480, 482 (57 x 25) in the info window.
main=$(xdotool search --sync --onlyvisible --name '^Lexidrift$' | head -n 1)
sleep 1
xdotool windowactivate --sync "$main"
xdotool type --delay 5 "$work/sample.txt"
sleep 0.5
mkdir -p docs
import -window "$main" docs/main-window.png

xdotool mousemove --window "$main" 487 367 click 1
info=$(xdotool search --sync --onlyvisible --name '^Info$' | head -n 1)
sleep 1
import -window "$info" docs/info-window.png
xdotool mousemove --window "$info" 432 494 click 1
sleep 0.5
import -window "$info" docs/info-documentation.png

# Owned: the window manager keeps it in front of the main window and minimises it with it; it
# asks taskbars for no button of its own.
owner=$(xprop -id "$info" WM_TRANSIENT_FOR | grep -oE '0x[0-9a-f]+' || true)
[ "$((owner))" -eq "$main" ] || { echo "the info window is not owned by the main window" >&2; exit 1; }
xprop -id "$info" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
  { echo "the info window asks for a taskbar button" >&2; exit 1; }
# Dragged by its title bar, closed and shown again, it comes back where it was left.
place() { xwininfo -id "$1" | awk '/Absolute upper-left/ { printf "%s%s", $4, (/Y/ ? "\n" : ",") }'; }
first=$(place "$info")
IFS=, read -r x y <<<"$first"
# Pauses between the steps: a busy machine's window manager misses a press that comes at once.
xdotool mousemove $((x + 200)) $((y - 8)) sleep 0.3 mousedown 1 sleep 0.3 \
  mousemove $((x + 230)) $((y + 10)) sleep 0.3 mousemove $((x + 260)) $((y + 32)) sleep 0.3 mouseup 1
sleep 0.5
left=$(place "$info")
[ "$left" != "$first" ] || { echo "dragging the info window did not move it" >&2; exit 1; }
xdotool mousemove --window "$info" 508 494 click 1
sleep 0.5
xdotool mousemove --window "$main" 487 367 click 1
sleep 1
back=$(place "$info")
[ "$left" = "$back" ] || { echo "the info window left at $left came back at $back" >&2; exit 1; }
echo "The info window is owned by the main window, has no taskbar button and comes back at" \
  "$back, where it was left."
xdotool mousemove --window "$info" 508 494 click 1

# The results window, opened by itself once "Done!" is closed, on a text whose vocabulary
# narrows for a stretch (scripts/drift-sample.py). Client-area positions: Process 45, 367 in the
# main window; in the results window the plot spans about 70-970 x 245-630 and the Distributions
# tab is at 112, 204.
/usr/bin/python3 scripts/drift-sample.py >"$work/two-styles.txt"
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 100 50 click 1 key ctrl+a
xdotool type --delay 5 two-styles.txt
xdotool mousemove --window "$main" 45 367 click 1
done_box=
for _ in $(seq 100); do
  sleep 0.1
  done_box=$(xdotool search --onlyvisible --name '^Lexidrift$' | grep -vx "$main" | head -n 1) || true
  [ -n "$done_box" ] && break
done
[ -n "$done_box" ] || { echo "no \"Done!\" within 10 s" >&2; exit 1; }
xdotool windowactivate --sync "$done_box" key Return
results=$(xdotool search --sync --onlyvisible --name '^Results$' | head -n 1)
sleep 1
import -window "$results" docs/results-window.png
# Zoomed in with the wheel to single windows, the pointer's window read out below the plot.
xdotool mousemove --window "$results" 560 440
for _ in $(seq 28); do xdotool click 4; done
xdotool mousemove --window "$results" 578 440
sleep 0.5
import -window "$results" docs/results-zoomed.png
xdotool mousemove --window "$results" 112 204 click 1
sleep 0.5
import -window "$results" docs/results-distributions.png
xdotool windowclose "$results" 2>/dev/null || xdotool key --window "$results" alt+F4
sleep 0.5

# A text of 200 MB, listed four times, keeps the run going long enough for its progress display.
yes "$(tr '\n' ' ' <samples/sample.txt)" | head -c 200000000 >"$work/long.txt" || true
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 100 50 click 1 key ctrl+a
for _ in 1 2 3 4; do
  xdotool type --delay 5 "$work/long.txt"
  xdotool key Return
done
xdotool mousemove --window "$main" 45 367 click 1
progress=
for _ in $(seq 50); do
  sleep 0.1
  progress=$(xdotool search --onlyvisible --name '^Lexidrift$' | grep -vx "$main" | head -n 1) || true
  [ -n "$progress" ] && break
done
[ -n "$progress" ] || { echo "no progress display within 5 s" >&2; exit 1; }
sleep 0.4
import -window "$progress" docs/progress-display.png
echo "Screenshots written to docs/: main-window.png info-window.png info-documentation.png" \
  "results-window.png results-zoomed.png results-distributions.png progress-display.png"
