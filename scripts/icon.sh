#!/usr/bin/env bash
# Renders the icon's 256 px PNG from its SVG; run it after changing the SVG, and commit both.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${icon_packages[@]}"
cd "$root/data/icons"
rsvg-convert --width 256 --height 256 lexidrift.svg --output lexidrift-256.png
