#!/usr/bin/env bash
# Checks the Windows package under wine on a virtual X server with a window manager (openbox), in
# a wine prefix of its own, as a user would:
# - from the zip, unpacked: the main window at its design size (533 x 388), a path typed,
#   Process, "Done!", the results window with its drift plot drawn, the info window at its size
#   (537 x 507), the plot exported as SVG through the save dialog; the reports the window wrote
#   are those lexidrift-batch.exe writes for the same text; closed, it leaves no dialog settings
#   in the registry;
# - the installer: installed silently, its Start menu entry started (the window comes up) and the
#   program closed, then uninstalled: its folder, Start menu entry and registry key are gone.
# Usage: scripts/windows-check.sh ZIP SETUP [SCREENSHOTS_DIR]
# With SCREENSHOTS_DIR, the windows are captured there (windows-*.png, for the README).
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${windows_check_packages[@]}"
zip=$(realpath "$1")
setup=$(realpath "$2")
shots=
if [ $# -ge 3 ]; then
  mkdir -p "$3"
  shots=$(realpath "$3")
fi
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

work=$(mktemp -d)
pids=()
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# No Mono or Gecko: the prefix would offer to download them.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# A virtual X server (Xvfb picks a free display and writes its number to descriptor 3) with
# openbox, made DISPLAY.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
XDG_CONFIG_HOME="$work/openbox-config" openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
  sleep 0.1
done
# One wine server for the whole check, kept until it ends (cleanup): left to itself, the server
# ends a moment after its last program, and a program starting just then finds it gone.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
"$wine" wineboot --init </dev/null >"$work/wineboot.log" 2>&1

fail() {
  echo "windows check: $*" >&2
  exit 1
}
# within SECONDS COMMAND...: waits at most that long for the command to succeed.
within() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do "$@" 2>/dev/null && return 0; sleep 0.1; done
  "$@"
}
# ended SECONDS PID: waits at most that long for that process to end.
ended() {
  local tenths=$(($1 * 10))
  for _ in $(seq "$tenths"); do kill -0 "$2" 2>/dev/null || return 0; sleep 0.1; done
  ! kill -0 "$2" 2>/dev/null
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# The client size of a window, as "width height".
size() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}'; }
# window NAME [EXCEPT...]: the first visible window of that name that is none of the others.
window() {
  local name=$1
  shift
  local found
  found=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | grep -vxF -e 0 "${@/#/-e}" |
    head -n 1) || true
  [ -n "$found" ] && echo "$found"
}
# wait_window SECONDS NAME [EXCEPT...]: prints the window once it is there.
wait_window() {
  local seconds=$1 found=
  shift
  for _ in $(seq $((seconds * 10))); do
    found=$(window "$@") && break
    sleep 0.1
  done
  [ -n "$found" ] || fail "no window \"$1\" within $seconds s"
  echo "$found"
}
shot() { [ -z "$shots" ] || import -window "$1" "$shots/$2"; }
# pixels IMAGE COLOUR: how many of the image's pixels lie within 10 % of that colour (#RRGGBB).
pixels() {
  convert "$1" -alpha off -fuzz 10% -fill '#FF00FF' -opaque "$2" txt:- | grep -ci ' #FF00FF ' ||
    true
}
has_size() {
  local got
  got=$(size "$2")
  [ "$got" = "$3" ] || fail "the $1 is $got pixels, not $3"
}

# The zip, unpacked in a folder of its own; started in the folder of the text, so that it is
# listed by its name alone.
unzip -q "$zip" -d "$work/zip"
program=$(find "$work/zip" -name lexidrift.exe | head -n 1)
[ -n "$program" ] || fail "the zip holds no lexidrift.exe"
folder=$(dirname "$program")
for file in lexidrift-batch.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
  styles/qwindowsvistastyle.dll README.txt TERMS.txt; do
  [ -f "$folder/$file" ] || fail "the zip holds no $file"
done
mkdir "$work/texts"
/usr/bin/python3 "$root/scripts/drift-sample.py" >"$work/texts/two-styles.txt"
(cd "$work/texts" && exec "$wine" "$program") >"$work/program.log" 2>&1 &
started=$!
pids+=("$started")

# Client-area positions: Process 8, 355 and Info 450, 355 (75 x 25) in the main window; Close
# 480, 482 (57 x 25) in the info window.
main=$(wait_window 60 Lexidrift)
sleep 1
has_size "main window" "$main" "533 388"
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 100 50 click 1
xdotool type --delay 5 two-styles.txt
sleep 0.5
shot "$main" windows-main-window.png
xdotool mousemove --window "$main" 487 367 click 1
info=$(wait_window 30 Info)
sleep 1
has_size "info window" "$info" "537 507"
shot "$info" windows-info-window.png
xdotool mousemove --window "$info" 508 494 click 1
within 15 eval '! viewable "$info"' || fail "the info window's Close did not close it"
echo "The info window at 537 x 507, closed by its Close button."
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 45 367 click 1
done_box=$(wait_window 30 Lexidrift "$main")
shot "$done_box" windows-done.png
xdotool windowactivate --sync "$done_box" key Return
results=$(wait_window 30 Results)
# The plot, once its reports are read: each series' envelope in its colour.
plot_drawn() {
  import -window "$results" "$work/results.png" &&
    [ "$(pixels "$work/results.png" '#0072B2')" -gt 1000 ] &&
    [ "$(pixels "$work/results.png" '#D55E00')" -gt 1000 ]
}
within 30 plot_drawn || fail "the results window draws no plot of both series"
sleep 1
shot "$results" windows-results-window.png
echo "Under wine: the main window at 533 x 388, a run to \"Done!\", the results window with its plot."

# The reports the window wrote, as the batch command writes them.
mkdir "$work/batch"
cp "$work/texts/two-styles.txt" "$work/batch/"
(cd "$work/batch" && "$wine" "$folder/lexidrift-batch.exe" two-styles.txt >"$work/batch.log" 2>&1) ||
  { cat "$work/batch.log" >&2; fail "lexidrift-batch.exe failed"; }
reports=0
for report in "$work/batch"/*; do
  name=$(basename "$report")
  [ "$name" = two-styles.txt ] && continue
  cmp -s "$report" "$work/texts/$name" || fail "the window's $name differs from the batch command's"
  reports=$((reports + 1))
done
[ "$reports" -gt 0 ] || fail "lexidrift-batch.exe wrote no reports"
echo "The window's $reports reports are byte for byte those of lexidrift-batch.exe."

# The plot exported as SVG: the Export button's menu (Alt+E), its SVG entry (S), and the
# toolkit's save dialog, the window that comes up then, where a full path is typed.
# On a loaded machine the menu may not be up when S comes: tried three times.
dialog=
for _ in 1 2 3; do
  xdotool windowactivate --sync "$results"
  xdotool key alt+e
  sleep 1
  xdotool key s
  for _ in $(seq 200); do
    dialog=$(window '.+' "$main" "$results") && break
    sleep 0.1
  done
  [ -n "$dialog" ] && break
  xdotool key Escape
done
[ -n "$dialog" ] || fail "no save dialog within three tries of Export, SVG"
sleep 0.5
xdotool windowactivate --sync "$dialog"
xdotool key ctrl+a
# Wine's Z: is the Unix root.
svg=$work/plot.svg
xdotool type --delay 5 "Z:$svg"
xdotool key Return
within 30 test -s "$svg" || fail "the exported plot is not there"
# Drawn by another program, it shows both series in their colours.
rsvg-convert "$svg" --output "$work/svg.png" || fail "the exported SVG does not render"
for colour in '#0072B2' '#D55E00'; do
  [ "$(pixels "$work/svg.png" "$colour")" -gt 1000 ] ||
    fail "the exported SVG draws no $colour series"
done
echo "The plot exported as SVG through the save dialog; it renders with both series."

xdotool windowactivate --sync "$results" key alt+F4
xdotool windowactivate --sync "$main" key alt+F4
ended 30 "$started" || fail "the program did not end when its windows were closed"
# The save dialog's last folder lasted for the session only.
! "$wine" reg query 'HKCU\Software\QtProject\OrganizationDefaults\FileDialog' /v lastVisited \
  >/dev/null 2>&1 || fail "the save dialog's last folder outlived the program in the registry"
echo "Closed, it left no dialog settings in the registry."

# The installer: silent, into C:\Lexidrift; its Start menu entry starts the program.
"$wine" "$setup" /S '/D=C:\Lexidrift' >"$work/setup.log" 2>&1 ||
  { cat "$work/setup.log" >&2; fail "the installer failed"; }
installed=$WINEPREFIX/drive_c/Lexidrift
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lexidrift"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lexidrift'
for file in lexidrift.exe lexidrift-batch.exe uninstall.exe platforms/qwindows.dll; do
  [ -f "$installed/$file" ] || fail "the installer put no $file into C:\\Lexidrift"
done
[ -f "$menu/Lexidrift.lnk" ] || fail "the installer made no Start menu entry"
"$wine" reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "the installer wrote no uninstall key"
# Started by the Start menu entry and waited for, as the program that entry starts.
"$wine" start /wait \
  'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Lexidrift\Lexidrift.lnk' \
  >"$work/start.log" 2>&1 &
started=$!
pids+=("$started")
main=$(wait_window 60 Lexidrift)
sleep 1
has_size "installed main window" "$main" "533 388"
xdotool windowactivate --sync "$main" key alt+F4
ended 30 "$started" || fail "the installed program did not end when its window was closed"
echo "Installed into C:\\Lexidrift with a Start menu entry, which starts the window."

# The uninstaller hands its work to a copy of itself and ends at once: what it removes is waited
# for.
"$wine" 'C:\Lexidrift\uninstall.exe' /S >"$work/uninstall.log" 2>&1 || true
uninstalled() { [ ! -e "$installed" ] && [ ! -e "$menu" ] && ! "$wine" reg query "$key" >/dev/null 2>&1; }
within 120 uninstalled || true
[ ! -e "$installed" ] || fail "the uninstaller left $(cd "$installed" && find . | head -n 5)"
[ ! -e "$menu" ] || fail "the uninstaller left the Start menu entry"
! "$wine" reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left its registry key"
echo "Uninstalled: no folder, Start menu entry or registry key left."
