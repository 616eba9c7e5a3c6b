#!/usr/bin/env bash
# Makes the Windows package from a Windows build: a folder with lexidrift.exe,
# lexidrift-batch.exe, the Qt and compiler run-time DLLs they need (found from their import
# tables), the Qt plugins for the window (platforms\qwindows.dll, styles\qwindowsvistastyle.dll),
# README.txt, TERMS.txt and the libraries' licences; its zip; and the NSIS installer, which
# installs that folder under Program Files with a Start menu entry and an uninstaller.
# Usage: scripts/windows-package.sh BUILD_DIR QT_DIR OUT_DIR
# Prints the paths of the zip and the installer.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${windows_package_packages[@]}"
build=$(realpath "$1")
qt=$(realpath "$2")
mkdir -p "$3"
out=$(realpath "$3")
triple=x86_64-w64-mingw32

version=$(sed -n 's/^project(Lexidrift VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=lexidrift-$version-windows-x86_64
folder=$out/$name
rm -rf "$folder" "$out/$name.zip" "$out/lexidrift-$version-setup.exe"
mkdir -p "$folder/platforms" "$folder/styles" "$folder/licences"

cp "$build/ui/lexidrift.exe" "$build/cli/lexidrift-batch.exe" "$folder/"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"

# The DLLs that the programs and plugins import, and those that these import in turn, from Qt's
# and the compiler's folders; the system's own (KERNEL32.dll and the like) are not shipped.
runtime=$(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(realpath "$($triple-g++-posix -print-file-name=libwinpthread-1.dll)")")
search=("$qt/bin" "$runtime" "$pthread")
imports() { "$triple-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
queue=("$folder"/*.exe "$folder"/platforms/*.dll "$folder"/styles/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    [ -e "$folder/$dll" ] && continue
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$folder/$dll"
        queue+=("$folder/$dll")
        break
      fi
    done
  done < <(imports "$file")
done
find "$folder" -name '*.exe' -o -name '*.dll' | xargs "$triple-strip" --strip-unneeded

# Texts with Windows line ends.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
sed "s/@VERSION@/$version/g" "$root/data/windows/README.txt" >"$folder/README.tmp"
crlf "$folder/README.tmp" "$folder/README.txt"
rm "$folder/README.tmp"
crlf "$root/data/windows/TERMS.txt" "$folder/TERMS.txt"
licence() { crlf "$2" "$folder/licences/$1.txt"; }
licence Qt /usr/share/doc/libqt6core6/copyright
licence LGPL-3 /usr/share/common-licenses/LGPL-3
licence GPL-3 /usr/share/common-licenses/GPL-3
licence ICU "$(ls /usr/share/doc/libicu[0-9]*/copyright | head -n 1)"
licence simdjson "$(ls /usr/share/doc/libsimdjson[0-9]*/copyright | head -n 1)"
licence mingw-w64 /usr/share/doc/mingw-w64-common/copyright
licence GCC-runtime /usr/share/doc/gcc-mingw-w64-base/copyright

(cd "$out" && find "$name" -print | LC_ALL=C sort | zip -q -X -9 "$name.zip" -@)

# The installer's file lists, from the folder as it is.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$folder" && find . -mindepth 1 -type d | LC_ALL=C sort | sed 's|^\./||') >"$scratch/dirs"
(cd "$folder" && find . -type f | LC_ALL=C sort | sed 's|^\./||') >"$scratch/files"
{
  echo 'SetOutPath "$INSTDIR"'
  while read -r file; do
    case $file in */*) continue ;; esac
    echo "File \"$folder/$file\""
  done <"$scratch/files"
  while read -r dir; do
    echo "SetOutPath \"\$INSTDIR\\${dir//\//\\}\""
    find "$folder/$dir" -maxdepth 1 -type f | LC_ALL=C sort | sed 's/.*/File "&"/'
  done <"$scratch/dirs"
  echo 'SetOutPath "$INSTDIR"'
} >"$scratch/install.nsh"
{
  sed 's|/|\\|g; s/.*/Delete "$INSTDIR\\&"/' "$scratch/files"
  LC_ALL=C sort -r "$scratch/dirs" | sed 's|/|\\|g; s/.*/RMDir "$INSTDIR\\&"/'
} >"$scratch/remove.nsh"
makensis -V2 -DVERSION="$version" -DSOURCE="$folder" -DICON="$root/data/icons/lexidrift.ico" \
  -DINSTALL="$scratch/install.nsh" -DREMOVE="$scratch/remove.nsh" \
  -DOUTFILE="$out/lexidrift-$version-setup.exe" "$root/data/windows/lexidrift.nsi" >&2
echo "$out/$name.zip"
echo "$out/lexidrift-$version-setup.exe"
