#!/usr/bin/env bash
# Builds Qt 6.4.2 (qtbase, shared) for x86_64-w64-mingw32 from Debian's qt6-base source package,
# with Debian's own host Qt tools, into a cache folder outside the checkout:
#   ${LEXIDRIFT_CACHE:-$HOME/.cache/lexidrift}/qt-<16 hex digits of the SHA-256 of build_qt below>
# and prints that folder. A folder that is already complete is used as it is; a change to how Qt
# is built (the function build_qt) builds a new one. The build runs in a scratch folder beside it
# and the result is moved into place whole, so that an interrupted build leaves nothing that
# looks complete.
# Usage: scripts/windows-qt.sh [-jN]   builds it if missing (default -j6), prints the folder
#        scripts/windows-qt.sh --cached  prints the folder if it is complete, else fails quietly
#
# QtSvg is not built: the archive serves the qt6-svg source package's description but not its
# tarballs, and the window writes its SVG plots itself on Windows.
# The features left out are those the window does not use (OpenGL, D-Bus, ICU: Qt uses Windows'
# own collation, networking, SQL, XML, printing, concurrency). FreeType is built in for the
# offscreen platform that the window's tests run on.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# build_qt SCRATCH STAGE JOBS: fetches, configures, builds and installs Qt into STAGE.
build_qt() {
  local scratch=$1 stage=$2 jobs=$3 uri orig source_dir host_cmake
  # Debian's source package through an apt configuration of its own: the system's stays untouched.
  uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null ||
    true)
  uri=${uri:-http://deb.debian.org/debian}
  mkdir -p "$scratch/apt/lists/partial" "$scratch/apt/cache/archives/partial" "$scratch/src"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri bookworm main" \
    >"$scratch/apt/sources.list"
  printf '%s\n' "Dir::Etc::SourceList \"$scratch/apt/sources.list\";" \
    'Dir::Etc::SourceParts "/nonexistent";' "Dir::State::Lists \"$scratch/apt/lists\";" \
    "Dir::Cache \"$scratch/apt/cache\";" >"$scratch/apt/apt.conf"
  export APT_CONFIG=$scratch/apt/apt.conf
  apt-get update -qq
  (cd "$scratch/src" && apt-get source --download-only -qq qt6-base=6.4.2+dfsg-10 2>&1 |
    grep -v 'unsandboxed' >&2 || true)
  orig=$scratch/src/qt6-base_6.4.2+dfsg.orig.tar.xz
  echo "4f14b89a9463a540fd84a6718b8519a2297119b454ef547721015a9e9019ae9e  $orig" |
    sha256sum -c --quiet
  unset APT_CONFIG
  tar -C "$scratch/src" -xJf "$orig"
  source_dir=$(find "$scratch/src" -mindepth 1 -maxdepth 1 -type d -name 'qtbase*' | head -n 1)

  # The cross compilers (POSIX threads) and the target's own headers and libraries.
  printf '%s\n' 'set(CMAKE_SYSTEM_NAME Windows)' 'set(CMAKE_SYSTEM_PROCESSOR x86_64)' \
    'set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)' \
    'set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)' \
    'set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)' \
    'set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)' \
    'set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)' 'set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)' \
    'set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)' 'set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)' \
    >"$scratch/mingw.cmake"
  
  # Debian's +dfsg source lacks 3rdparty/wintab (so no tablet events), and the Windows platform
  # plugin links without Direct2D only with DirectWrite 3 off as well.
  host_cmake=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null ||
    echo x86_64-linux-gnu)/cmake
  mkdir -p "$scratch/build"
  cd "$scratch/build"
  "$source_dir/configure" -prefix "$stage" -release -shared -xplatform win32-g++ \
    -qt-host-path /usr \
    -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-direct2d \
    -no-feature-directwrite3 -no-feature-tabletevent -qt-zlib -qt-libpng -no-libjpeg -qt-pcre \
    -qt-freetype -qt-harfbuzz -no-feature-network -no-feature-sql -no-feature-xml \
    -no-feature-printsupport -no-feature-concurrent -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$scratch/mingw.cmake" -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
    >"$scratch/configure.log" 2>&1 || { tail -n 40 "$scratch/configure.log" >&2; exit 1; }
  cmake --build . --parallel "$jobs" >"$scratch/build.log" 2>&1 ||
    { grep -E -B2 -A8 'error|FAILED' "$scratch/build.log" | head -n 60 >&2; exit 1; }
  cmake --install . >"$scratch/install.log" 2>&1 ||
    { tail -n 20 "$scratch/install.log" >&2; exit 1; }
}

cache=${LEXIDRIFT_CACHE:-$HOME/.cache/lexidrift}
key=$(declare -f build_qt | sha256sum | cut -c1-16)
prefix=$cache/qt-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
[ "${1:-}" != --cached ] || exit 1
jobs=${1:--j6}
"$here/deps.sh" "${windows_qt_packages[@]}"
mkdir -p "$cache"
scratch=$(mktemp -d "$cache/qt-build.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
echo "Building Qt for Windows into $prefix" >&2
build_qt "$scratch" "$scratch/install" "${jobs#-j}"
touch "$scratch/install/.complete"
rm -rf "$prefix"
mv "$scratch/install" "$prefix"
echo "$prefix"
