#!/usr/bin/env bash
# Builds the Windows libraries the batch command needs with mingw-w64, from a fresh clone, from
# Debian's own source packages: ICU (static, its data as a library) and simdjson, each built once
# into a folder of the cache (${LEXIDRIFT_CACHE:-~/.cache/lexidrift}/<name>-<hash of the function
# that builds it and of the toolchain file>), and built again only when that folder is missing.
# The last line printed is the cache folder.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${windows_packages[@]}"

triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
cache=${LEXIDRIFT_CACHE:-$HOME/.cache/lexidrift}
jobs=${LEXIDRIFT_JOBS:-$(nproc)}
mkdir -p "$cache"

# The folder of the cache that build_NAME fills: its name carries the hash of that function and of
# the toolchain file, so that a change to either builds it again.
cache_folder() {
  local hash
  hash=$( { declare -f "build_$1"; cat "$toolchain"; } | sha256sum | cut -c1-16)
  echo "$cache/$1-$hash"
}

# Fetches and unpacks a Debian source package into $2, through an apt configuration of its own
# (a deb-src line for the archive the system already uses), leaving the system's untouched.
fetch_source() {
  local package=$1 into=$2 apt uri
  apt=$into/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list)
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri bookworm main" \
    >"$apt/sources.list"
  cat >"$apt/apt.conf" <<CONF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/none";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
CONF
  # As root, apt would hand the download to its own user, who cannot write this folder.
  [ "$(id -u)" -ne 0 ] || echo 'APT::Sandbox::User "root";' >>"$apt/apt.conf"
  APT_CONFIG=$apt/apt.conf apt-get -q update >/dev/null
  (cd "$into" && APT_CONFIG=$apt/apt.conf apt-get -q source "$package" >/dev/null)
}

# ICU for Windows: a native build for its tools, then the static cross build with its data as a
# library (libicudt.a beside libicuuc.a).
build_icu() {
  local out=$1 work
  work=$(mktemp -d "$cache/icu-build.XXXXXX")
  fetch_source icu "$work"
  local source
  source=$(find "$work" -maxdepth 3 -name configure -path '*/source/configure' | head -1)
  source=$(dirname "$source")
  mkdir "$work/native" "$work/cross"
  (cd "$work/native" && "$source/configure" --disable-tests --disable-samples --disable-extras \
    --disable-icuio --disable-layoutex >/dev/null && make -s -j "$jobs" >/dev/null)
  (cd "$work/cross" && "$source/configure" --host=$triple --with-cross-build="$work/native" \
    --prefix="$out" --enable-static --disable-shared --with-data-packaging=static \
    --disable-tests --disable-samples --disable-extras --disable-tools --disable-icuio \
    --disable-layoutex CC=$triple-gcc-posix CXX=$triple-g++-posix \
    CPPFLAGS=-DU_STATIC_IMPLEMENTATION >/dev/null && make -s -j "$jobs" >/dev/null &&
    { make -s install >/dev/null 2>&1 || true; })
  # The install stops at the data archive, which it places wrong: the libraries by their names.
  mkdir -p "$out/lib"
  cp "$work/cross/lib/libsicuuc.a" "$out/lib/libicuuc.a"
  cp "$(find "$work/cross" -name 'libsicudt.a' | head -1)" "$out/lib/libicudt.a"
  [ -f "$out/include/unicode/utypes.h" ] || cp -r "$source/common/unicode" "$out/include/"
  rm -rf "$work"
}

# simdjson for Windows: its own CMake build, static, from Debian's source package.
build_simdjson() {
  local out=$1 work source
  work=$(mktemp -d "$cache/simdjson-build.XXXXXX")
  fetch_source simdjson "$work"
  source=$(dirname "$(find "$work" -maxdepth 2 -name CMakeLists.txt | head -1)")
  cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=OFF \
    -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON >/dev/null
  cmake --build "$work/build" -j "$jobs" >/dev/null
  cmake --install "$work/build" >/dev/null
  rm -rf "$work"
}

# Builds NAME into its cache folder unless it is there; the folder appears whole or not at all.
ensure() {
  local name=$1 folder
  folder=$(cache_folder "$name")
  if [ ! -d "$folder" ]; then
    echo "Building $name for Windows into $folder" >&2
    rm -rf "$folder.part"
    "build_$name" "$folder.part"
    mv "$folder.part" "$folder"
  fi
  echo "$folder"
}

icu=$(ensure icu)
simdjson=$(ensure simdjson)
echo "$cache"
