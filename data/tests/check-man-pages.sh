#!/usr/bin/env bash
# Checks the manual pages: check-man-pages.sh BATCH_PAGE WINDOW_PAGE BATCH
# Each renders at 80 columns without a warning, and the batch page names every option that
# `BATCH --help` lists.
set -uo pipefail
batch_page=$1
window_page=$2
batch=$3
failed=0
for page in "$batch_page" "$window_page"; do
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
  if [[ -n $warnings ]]; then
    echo "$page: $warnings" >&2
    failed=1
  fi
done
rendered=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$batch_page" 2>/dev/null)
for option in $("$batch" --help | grep -oE '^  --[a-z-]+'); do
  if ! grep -qE -- "^ +$option( |$)" <<<"$rendered"; then
    echo "$batch_page: no entry for $option" >&2
    failed=1
  fi
done
exit $failed
