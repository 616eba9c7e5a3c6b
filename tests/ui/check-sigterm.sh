#!/usr/bin/env bash
# Ends the desktop program (offscreen) with SIGTERM once it is up, as a session's end does, and
# checks that the signal ended it and that it left nothing in its temp folder (TMPDIR).
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/temp"

TMPDIR="$work/temp" QT_QPA_PLATFORM=offscreen "$program" &
pid=$!
# Up: its platform plugin is loaded, then a moment for the window and the event loop.
for _ in $(seq 300); do
  grep -q libqoffscreen "/proc/$pid/maps" 2>/dev/null && break
  sleep 0.05
done
grep -q libqoffscreen "/proc/$pid/maps" || { echo "the program did not start" >&2; exit 1; }
sleep 1
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 143 ] || { echo "exit status $status, not 143 (SIGTERM)" >&2; exit 1; }
left=$(ls -A "$work/temp")
[ -z "$left" ] || { echo "left in the temp folder: $left" >&2; exit 1; }
echo "Ended by SIGTERM, nothing left in the temp folder."
