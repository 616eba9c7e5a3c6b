#!/usr/bin/env bash
# Builds the Debian package from scratch and prints its path as the last line.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${package_packages[@]}"
cd "$root"
rm -rf build/package
{
  cmake --preset package
  cmake --build --preset package -j2
  cpack --preset package
} >&2
debs=(build/package/lexidrift_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: no single .deb made" >&2; exit 1; }
echo "$root/${debs[0]}"
