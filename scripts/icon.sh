#!/usr/bin/env bash
# Renders the icon's 256 px PNG from its SVG, and the Windows icon (lexidrift.ico: 16, 24, 32, 48
# and 256 px, each a PNG); run it after changing the SVG, and commit them.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${icon_packages[@]}"
cd "$root/data/icons"
rsvg-convert --width 256 --height 256 lexidrift.svg --output lexidrift-256.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(16 24 32 48 256)
for size in "${sizes[@]}"; do
  rsvg-convert --width "$size" --height "$size" lexidrift.svg --output "$work/$size.png"
done
# An ICO file: a 6-byte header, a 16-byte entry per image (its size, 0 meaning 256; 32 bits per
# pixel; the PNG's length and offset), then the PNGs.
/usr/bin/python3 - "$work" "${sizes[@]}" <<'PY'
import struct, sys
work, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
images = [open(f"{work}/{s}.png", "rb").read() for s in sizes]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, png in zip(sizes, images):
    out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
open("lexidrift.ico", "wb").write(out + b"".join(images))
PY
