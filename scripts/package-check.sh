#!/usr/bin/env bash
# Builds the Debian package and checks it unpacked into a scratch root: the files it must hold,
# both programs running from there (the batch command on the sample text, the window started
# offscreen and still up after five seconds), its dependencies, the desktop entry and the
# AppStream metainfo validated, the manual pages rendered without a warning, the terms of use in
# the copyright file, and lintian finding nothing.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${package_check_packages[@]}"
deb=$(bash "$here/package.sh" | tail -n 1)
echo "package-check: $deb"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb --contents "$deb"
dpkg -x "$deb" "$scratch/root"
usr=$scratch/root/usr
version=$(dpkg-deb --field "$deb" Version)
id=io.github.lexidrift.Lexidrift
fail() {
  echo "package-check: $*" >&2
  exit 1
}

for file in bin/lexidrift bin/lexidrift-batch share/applications/$id.desktop \
  share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
  share/icons/hicolor/256x256/apps/$id.png share/man/man1/lexidrift.1.gz \
  share/man/man1/lexidrift-batch.1.gz share/bash-completion/completions/lexidrift-batch \
  share/doc/lexidrift/README.md share/doc/lexidrift/copyright share/doc/lexidrift/changelog.gz lib/python3/dist-packages/lexidrift/__init__.py \
  lib/python3/dist-packages/lexidrift/plot.py share/lexidrift/slurm/lexidrift-shards.sbatch \
  share/lexidrift/slurm/merge.sh; do
  [ -f "$usr/$file" ] || fail "the package lacks /usr/$file"
done
depends=$(dpkg-deb --field "$deb" Depends)
for library in libicu libqt6widgets6 libstdc++6; do
  [[ $depends == *$library* ]] || fail "Depends ($depends) lacks $library"
done

[ "$("$usr/bin/lexidrift-batch" --version)" = "lexidrift-batch $version" ] || fail "batch --version"
[ "$("$usr/bin/lexidrift" --version)" = "lexidrift $version" ] || fail "window --version"
cp samples/sample.txt "$scratch/"
"$usr/bin/lexidrift-batch" --summary "$scratch/sample.txt"
for suffix in LXTYPE LXHAPX LXTYPEDist LXHAPXDist; do
  [ -s "$scratch/sample_100_$suffix.txt" ] || fail "no report sample_100_$suffix.txt"
done

# The module, imported by Debian's python3 from the package's folder alone.
(cd "$scratch" && PYTHONPATH="$usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import sys, lexidrift
assert lexidrift.__file__.startswith(sys.argv[1]), lexidrift.__file__
assert lexidrift.analyze("a b a c", lag=2).mattr == 1.0
' "$usr/lib/python3/dist-packages/") || fail "the Python module does not import from the package"

status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$usr/bin/lexidrift" || status=$?
[ $status -eq 124 ] || fail "the window ended by itself with status $status"

desktop-file-validate "$usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml"
bash data/tests/check-man-pages.sh "$usr/share/man/man1/lexidrift-batch.1.gz" \
  "$usr/share/man/man1/lexidrift.1.gz" "$usr/bin/lexidrift-batch"
# The terms of use in the copyright file are those of LICENSE, which the info window gives.
# Its text is the standalone License paragraph: each line indented by a space, " ." for an empty one.
terms=$(awk 'found { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
  /^License: Lexidrift-terms-of-use$/ && previous == "" { found = 1 } { previous = $0 }' \
  "$usr/share/doc/lexidrift/copyright")
[ "$terms" = "$(cat LICENSE)" ] || fail "the copyright file's terms of use are not those of LICENSE"
# Debian's own checks of a package: any error or warning fails.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian finds fault with $deb"
echo "package-check: $deb is whole"
