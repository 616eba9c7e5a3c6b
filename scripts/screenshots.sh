#!/usr/bin/env bash
# Starts Lexidrift on a virtual X server with a window manager (openbox) and a taskbar (tint2) and
# captures its windows into docs/ for the README: the main window with a file listed, the info
# window, its documentation, the results window after a run (its drift plot, zoomed in, the words of
# one of its windows, its distributions, then a second run of the text at another L drawn over the
# first and the two compared, and its groups of a generated corpus in 15 genres) and the progress
# display of a long run. On the way it
# checks what only a window manager shows: both windows carry the program's icon and window class;
# the info window is owned by the main window (WM_TRANSIENT_FOR), asks for no taskbar button and
# comes back where the user left it; a main window minimised during a run comes back with the run's
# message, which it owns, and its taskbar button minimises and restores it after; and on a small
# screen at twice the scale (1280 x 800, QT_SCALE_FACTOR=2) the three windows lie within the screen
# less the taskbar, with every caption whole (tests/ui/ScreenFitTest run there).
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" xvfb xdotool imagemagick openbox tint2 x11-utils xclip
cd "$root"
# The build to drive: the everyday one, or the one LEXIDRIFT_SCREENSHOTS_PRESET names (CI: ci,
# which it has built already).
preset=${LEXIDRIFT_SCREENSHOTS_PRESET:-dev}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2 --target lexidrift ScreenFitTest

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A taskbar along the bottom of the screen, 30 pixels high, its buttons at most 200 pixels wide
# from the left; a click on a button minimises its window, or restores and raises it.
printf '%s\n' 'panel_items = T' 'panel_position = bottom left horizontal' \
  'panel_size = 100% 30' 'strut_policy = follow_size' 'taskbar_mode = single_desktop' \
  'task_maximum_size = 200 30' 'task_icon = 1' 'task_text = 1' \
  'mouse_left = toggle_iconify' >"$work/tint2rc"

# The screen less the panels, as "x y width height".
workarea() { xprop -root _NET_WORKAREA | grep -oE '[0-9]+' | head -n 4 | paste -sd' '; }

# desktop WIDTHxHEIGHT: a virtual X server of that size (Xvfb picks a free display and writes its
# number to descriptor 3) with openbox and the taskbar, made DISPLAY.
desktop() {
  local number="$work/display-$1"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$number" 2>"$work/xvfb-$1.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.1; done
  [ -s "$number" ] || { cat "$work/xvfb-$1.log" >&2; exit 1; }
  export DISPLAY=":$(cat "$number")"
  # Its own empty configuration folder: openbox takes the system's defaults (a --config-file it
  # cannot parse would open an error window).
  XDG_CONFIG_HOME="$work/openbox-config" openbox >"$work/openbox-$1.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
    sleep 0.1
  done
  tint2 -c "$work/tint2rc" >"$work/tint2-$1.log" 2>&1 &
  pids+=($!)
  # The taskbar is up once the window manager has taken it off the work area.
  local height=${1#*x}
  for _ in $(seq 100); do
    [ "$(workarea | cut -d' ' -f4)" -lt "$height" ] 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the taskbar did not start" >&2
  exit 1
}

# A window's frame, as "x y width height": its client area and the borders the manager added.
frame() {
  local x y w h l r t b
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4}
    /Absolute upper-left Y/ {y = $4} /Width:/ {w = $2} /Height:/ {h = $2}
    END {print x, y, w, h}')
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | grep -oE '[0-9]+' | paste -sd' ')
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# fits NAME WINDOW: fails unless the window's frame lies within the work area.
fits() {
  local fx fy fw fh ax ay aw ah
  read -r fx fy fw fh < <(frame "$2")
  read -r ax ay aw ah < <(workarea)
  if ((fx < ax || fy < ay || fx + fw > ax + aw || fy + fh > ay + ah)); then
    echo "the $1 ($fw x $fh at $fx, $fy) does not fit the work area ($aw x $ah at $ax, $ay)" >&2
    exit 1
  fi
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
hidden() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
restored() { viewable "$1" && ! hidden "$1"; }
# within SECONDS COMMAND...: waits at most that long for the command to succeed.
within() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  "$@"
}
# identified NAME WINDOW: the program's window class and icon, by which taskbars and the desktop
# entry know it.
identified() {
  xprop -id "$2" WM_CLASS | grep -q '"Lexidrift"$' ||
    { echo "the $1's window class is not Lexidrift" >&2; exit 1; }
  # The icon's first two numbers are its width and height (xprop shows no more of it unasked).
  xprop -id "$2" -len 16 -f _NET_WM_ICON 32c _NET_WM_ICON | grep -qE '= [1-9][0-9]*, [1-9]' ||
    { echo "the $1 has no icon" >&2; exit 1; }
}
# The client size of a window, as "width height".
size() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}'; }

desktop 1280x1024
read -r _ _ _ screen_height < <(workarea)
taskbar_y=$((screen_height + 15))  # the middle of the taskbar under the work area

# The program's own settings and runtime folders, so nothing of the user's is touched.
mkdir -m 700 "$work/runtime"
cp samples/sample.txt "$work/"
# Started in $work, so that a text there can be listed by its name alone.
(cd "$work" && XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
  exec "$root/build/$preset/ui/lexidrift") &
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

identified "main window" "$main"
identified "info window" "$info"
echo "Both windows carry the program's icon and its window class."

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
xdotool mousemove $((x + 200)) $((y - 8)) sleep 0.2 mousedown 1 sleep 0.2 \
  mousemove $((x + 230)) $((y + 10)) sleep 0.2 mousemove $((x + 260)) $((y + 32)) sleep 0.2 \
  mouseup 1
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
# main window; in the results window the plot spans about 70-970 x 340-645, and Alt+I shows the
# Distributions tab.
/usr/bin/python3 scripts/drift-sample.py >"$work/two-styles.txt"
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 100 50 click 1 key ctrl+a
xdotool type --delay 5 two-styles.txt
xdotool mousemove --window "$main" 45 367 click 1
done_box=
done_of_run() {
  done_box=$(xdotool search --onlyvisible --name '^Lexidrift$' | grep -vx "$main" | head -n 1) || true
  [ -n "$done_box" ]
}
within 10 done_of_run || { echo "no \"Done!\" within 10 s" >&2; exit 1; }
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
# A click there, in the text's low stretch, opens the words of that window: its repeated words
# marked.
xdotool click 1
words=$(xdotool search --sync --onlyvisible --name '^Words of a window$' | head -n 1)
sleep 1
import -window "$words" docs/window-words.png
# Below the legend, the low stretch's words are mostly repeated ones: many pixels of their colour
# (bold, #a0001c), more than of the hapaxes' (underlined, #006b45).
colour_pixels() {
  convert "$1" -chop 0x70 -alpha off -fuzz 10% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:round(mean*w*h)]' info:
}
repeated=$(colour_pixels docs/window-words.png '#a0001c')
hapaxes=$(colour_pixels docs/window-words.png '#006b45')
if [ "$repeated" -le 1000 ] || [ "$repeated" -le "$hapaxes" ]; then
  echo "the words of the low stretch do not show its repeated words ($repeated pixels of" \
    "repeated words, $hapaxes of hapaxes)" >&2
  exit 1
fi
echo "A click in the low stretch shows its repeated words: $repeated pixels of repeated words," \
  "$hapaxes of hapaxes."
xdotool windowactivate --sync "$words" key alt+F4
within 5 eval '! viewable "$words"' || { echo "the window of words did not close" >&2; exit 1; }
xdotool windowactivate --sync "$results"
xdotool key alt+i
sleep 0.5
import -window "$results" docs/results-distributions.png
# The same text again at L = 50 (the lag size's field at 120, 320 in the main window): its row is
# added to the first run's, both drawn over each other (the first run's lines solid, the second's
# dotted; Alt+H leaves the hapaxes out), and Alt+M compares the two runs text by text.
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 120 320 click 1 key ctrl+a
xdotool type --delay 5 50
xdotool mousemove --window "$main" 45 367 click 1
within 10 done_of_run || { echo "no \"Done!\" within 10 s of the second run" >&2; exit 1; }
xdotool windowactivate --sync "$done_box" key Return
xdotool search --sync --onlyvisible --name '^Results$' >/dev/null
xdotool windowactivate --sync "$results" key alt+d alt+h
sleep 1
import -window "$results" docs/results-runs.png
xdotool key alt+m
sleep 0.5
import -window "$results" docs/results-compare.png
# Clear's Every run (Alt+L, E) drops both runs' rows, so that the corpus below is alone.
xdotool windowactivate --sync "$results" key alt+l
sleep 0.5
xdotool key e
sleep 0.5
xdotool windowactivate --sync "$results" key alt+F4
within 5 eval '! viewable "$results"' || { echo "the results window did not close" >&2; exit 1; }

# The Groups tab on a generated corpus laid out as the standard corpus of American English is
# (scripts/brown-like.py): 500 texts of about 2,300 words in 15 genres, listed in the main window
# through the clipboard, grouped by the genre letter (the name's second character: Alt+U shows
# the tab, Alt+B its "Group by"), the box plot of MATTR.
/usr/bin/python3 scripts/brown-like.py "$work/brown"
xclip -quiet -selection clipboard -i "$work/brown/list.txt" 2>/dev/null &
pids+=($!)
sleep 0.3
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 100 50 click 1 key ctrl+a ctrl+v
xdotool mousemove --window "$main" 45 367 click 1
# A run of 500 texts may show its progress display, a window of the program's name as the "Done!"
# box is: the box is looked for once the 2,000 reports are there and the display has gone.
reports_written() { [ "$(find "$work/brown" -name '*_LX*' | wc -l)" -ge 2000 ]; }
within 120 reports_written || { echo "the corpus's reports were not written within 120 s" >&2; exit 1; }
sleep 2
within 30 done_of_run || { echo "no \"Done!\" for the corpus" >&2; exit 1; }
xdotool windowactivate --sync "$done_box" key Return
results=
results_shown() {
  results=$(xdotool search --onlyvisible --name '^Results$' | head -n 1) || true
  [ -n "$results" ]
}
# Looked for once a second: looked for ten times a second, it was not found within 30 s under load.
for _ in $(seq 30); do
  sleep 1
  results_shown && break
done
[ -n "$results" ] || { echo "no results window within 30 s of the corpus's run" >&2; exit 1; }
# Taller, so that the box plot has room below the group table.
xdotool windowsize "$results" 1000 900
sleep 1
xdotool windowactivate --sync "$results" key alt+u
sleep 0.3
xdotool key alt+b Down Tab ctrl+a 2 Tab
sleep 1
import -window "$results" docs/results-groups.png
xdotool windowactivate --sync "$results" key alt+F4
within 5 eval '! viewable "$results"' || { echo "the results window did not close" >&2; exit 1; }

# A text of 200 MB, listed forty times, keeps the run going long enough for its progress display
# and for the window to be minimised during it, on many cores too.
yes "$(tr '\n' ' ' <samples/sample.txt)" | head -c 200000000 >"$work/long.txt" || true
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 100 50 click 1 key ctrl+a
for _ in $(seq 40); do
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
  "results-window.png results-zoomed.png window-words.png results-distributions.png" \
  "results-runs.png results-compare.png results-groups.png progress-display.png"

# Minimised during the run, the main window comes back when the run ends, with its message in a
# box the main window owns.
xdotool windowminimize --sync "$main"
within 5 hidden "$main" || { echo "the main window did not minimise" >&2; exit 1; }
box=
box_of_run() {
  box=$(xdotool search --onlyvisible --name '^Lexidrift$' |
    grep -vx -e "$main" -e "$progress" | head -n 1) || true
  [ -n "$box" ]
}
within 300 box_of_run || { echo "no message box within 300 s of the run" >&2; exit 1; }
within 5 restored "$main" || { echo "the run ended with the main window minimised" >&2; exit 1; }
owner=$(xprop -id "$box" WM_TRANSIENT_FOR | grep -oE '0x[0-9a-f]+' || true)
[ "$((owner))" -eq "$main" ] || { echo "the run's message box is not the main window's" >&2; exit 1; }
xdotool windowactivate --sync "$box" key Return
within 5 eval '! viewable "$box"' || { echo "Return did not close the message box" >&2; exit 1; }
# Its taskbar button, the first, minimises it and then restores it.
xdotool windowactivate --sync "$main"
xdotool mousemove 100 "$taskbar_y" click 1
within 5 hidden "$main" || { echo "the taskbar button did not minimise the window" >&2; exit 1; }
xdotool mousemove 100 "$taskbar_y" click 1
within 5 restored "$main" || { echo "the taskbar button did not restore the window" >&2; exit 1; }
echo "Minimised during a run, the main window came back with the run's message, which it owns;" \
  "its taskbar button minimises and restores it after."

# A small screen at twice the scale: each window shrinks to lie within the screen less the
# taskbar, its buttons within reach.
desktop 1280x800
QT_SCALE_FACTOR=2 XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb "build/$preset/ui/lexidrift" &
pids+=($!)
main=$(xdotool search --sync --onlyvisible --name '^Lexidrift$' | head -n 1)
sleep 1
fits "main window" "$main"
# Info's centre is 46 and 21 units from the window's bottom right corner, two pixels a unit.
read -r width height < <(size "$main")
xdotool mousemove --window "$main" $((width - 92)) $((height - 42)) click 1
info=$(xdotool search --sync --onlyvisible --name '^Info$' | head -n 1)
sleep 1
fits "info window" "$info"
read -r width height < <(size "$info")
xdotool mousemove --window "$info" $((width - 58)) $((height - 26)) click 1
within 5 eval '! viewable "$info"' || { echo "the info window's Close is out of reach" >&2; exit 1; }
# Results' centre is 83 units left of Info's.
read -r width height < <(size "$main")
xdotool mousemove --window "$main" $((width - 258)) $((height - 42)) click 1
results=$(xdotool search --sync --onlyvisible --name '^Results$' | head -n 1)
sleep 1
fits "results window" "$results"
import -window "$results" docs/results-window-2x.png
echo "At twice the scale on 1280 x 800 the three windows lie within the screen less the taskbar."
# And in the results window every caption is whole, every button on the screen, no control over
# another: the window tests' own check, here with the window manager and the real scale (the
# main and info windows' frames are checked above in pixels, which a check in units of the scale
# would round).
read -r _ _ area_width area_height < <(workarea)
QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
  LEXIDRIFT_FIT_AREA="$((area_width / 2))x$((area_height / 2))" \
  "build/$preset/tests/ui/ScreenFitTest" -silent 'windowsStayWithinASmallScreen:results window'
echo "At twice the scale on 1280 x 800 no caption of the results window is cut and no control" \
  "covers another."
