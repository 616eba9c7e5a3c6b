#!/usr/bin/env bash
# Builds the batch command for 64-bit Windows with mingw-w64, from a fresh clone:
# - the Windows libraries it needs, from Debian's own source packages: ICU (static, the data of its
#   converters as a library) and simdjson, and GoogleTest from /usr/src/googletest, each built once
#   into a folder of the cache (${LEXIDRIFT_CACHE:-~/.cache/lexidrift}/<name>-<hash of the
#   function that builds it and of the toolchain file>), and built again only when that folder is
#   missing;
# - lexidrift-batch.exe in build/windows (static: it needs no DLL beside it) and, unless
#   --no-tests, the core's and the batch command's tests, run under wine64 in a wine prefix of
#   the build's own;
# - the zip of the batch command (the program, README.txt, TERMS.txt, the licences), in
#   build/windows/package;
# - the window: Qt for Windows (scripts/windows-qt.sh, cached likewise), lexidrift.exe and, unless
#   --no-tests, its tests under wine (offscreen); the Windows package (scripts/windows-package.sh:
#   the zip of both programs with the DLLs they need, and the installer) in build/windows/package,
#   and unless --no-tests its check under wine on a virtual screen (scripts/windows-check.sh).
#   In CI (CI=true) Qt is built only when the run has time for it (LEXIDRIFT_CI_START, the run's
#   start in seconds since 1970, and 90 minutes in all); without it the window is skipped, with a
#   line saying so.
# --deps-only stops after the libraries (Qt among them); --no-window leaves the window out. The
# last line printed is the folder of the programs.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${windows_packages[@]}"

deps_only=false tests=true window=true
for argument in "$@"; do
  case $argument in
    --deps-only) deps_only=true ;;
    --no-tests) tests=false ;;
    --no-window) window=false ;;
    *)
      echo "windows.sh: unknown argument $argument (--deps-only, --no-tests, --no-window)" >&2
      exit 2
      ;;
  esac
done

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

# ICU for Windows: a native build for its tools, then the static cross build with its data (the
# converters alone) as a library (libicudt.a beside libicuuc.a).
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
  # Of ICU's data only the converters and their aliases, as the program uses no other part of it
  # (the character properties and case folding it uses are built into the library): the rest is
  # five sixths of the data's size. The source package holds the data built, not its sources, so
  # that the parts are taken out of the built data.
  # (icupkg reads a list of names from a file whose name ends in .txt.)
  local data icupkg=("env" "LD_LIBRARY_PATH=$work/native/lib" "$work/native/bin/icupkg")
  data=$(ls "$source"/data/in/icudt*l.dat)
  mkdir "$work/data"
  "${icupkg[@]}" -l "$data" | grep -v -E '\.cnv$|^cnvalias\.icu$' >"$work/data/dropped.txt"
  (cd "$(dirname "$data")" &&
    "${icupkg[@]}" -r "$work/data/dropped.txt" "$(basename "$data")" "$work/data/$(basename "$data")")
  mv "$work/data/$(basename "$data")" "$data"
  (cd "$work/cross" && "$source/configure" --host=$triple --with-cross-build="$work/native" \
    --prefix="$out" --enable-static --disable-shared --with-data-packaging=static \
    --disable-tests --disable-samples --disable-extras --disable-tools --disable-icuio \
    --disable-layoutex CC=$triple-gcc-posix CXX=$triple-g++-posix \
    CPPFLAGS=-DU_STATIC_IMPLEMENTATION >/dev/null && make -s -j "$jobs" >/dev/null &&
    { make -s install >/dev/null 2>&1 || true; })
  # The install stops at the data archive (lib/sicudt.a, without the prefix; the libsicudt.a it
  # installs is the empty stub): the libraries under the names CMake looks for.
  rm -f "$out"/lib/libsicu*
  mkdir -p "$out/lib"
  cp "$work/cross/lib/libsicuuc.a" "$out/lib/libicuuc.a"
  cp "$work/cross/lib/sicudt.a" "$out/lib/libicudt.a"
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

# GoogleTest for Windows, for the tests: Debian's source of it, built static.
build_googletest() {
  local out=$1 work
  work=$(mktemp -d "$cache/googletest-build.XXXXXX")
  cmake -S /usr/src/googletest -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_GMOCK=OFF \
    -DBUILD_SHARED_LIBS=OFF >/dev/null
  cmake --build "$work" -j "$jobs" >/dev/null
  cmake --install "$work" >/dev/null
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
googletest=$(ensure googletest)

# Qt for Windows: from the cache, else built; in CI only when it fits in the run's 90 minutes,
# Qt taking about 20 minutes of one core's time (10 on 2 cores) and the rest of this script about
# 4 minutes on 2 cores (15 allowed): CI runs this script last.
qt=
if $window; then
  if qt=$("$here/windows-qt.sh" --cached); then
    :
  elif [ "${CI:-}" = true ]; then
    elapsed=$(($(date +%s) - ${LEXIDRIFT_CI_START:-$(date +%s)}))
    needed=$((1200 / jobs + 900))
    if [ $((elapsed + needed)) -le 5400 ]; then
      qt=$("$here/windows-qt.sh" -j"$jobs")
    else
      echo "windows.sh: Qt for Windows is not in the cache and this CI run has no time to" \
        "build it (${elapsed} s gone, about ${needed} s needed): the window's Windows build," \
        "tests and check are skipped; scripts/windows-qt.sh builds the cache for the next run." >&2
    fi
  else
    qt=$("$here/windows-qt.sh" -j"$jobs")
  fi
fi
if $deps_only; then
  echo "$cache"
  exit 0
fi

build=$root/build/windows
# A wine prefix of the build's own, made before anything runs under it: its first start takes half
# a minute, far more than the tests' discovery may. One wine server serves it for the whole run,
# started first and ended with the script: left to itself, the server ends a moment after its
# last program, and a program starting just then finds it gone ("chdir to /tmp/wine-...: No such
# file"); and each new server starts wine's own background programs again, with the descriptors
# of the program that needed them (a test's discovery then waits on its output until it times
# out). Started here, they hold nothing of the tests.
export WINEPREFIX=$build/wine WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true; "$wineserver" -w || true' EXIT
"$(command -v wine64 || echo /usr/lib/wine/wine64)" wineboot --init </dev/null >/dev/null 2>&1
# Qt's own tools (moc, rcc) are the host's: Debian's Qt of the same version.
host_cmake=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake
ui=$([ -n "$qt" ] && echo ON || echo OFF)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DLEXIDRIFT_WINDOWS_ROOTS="$icu;$simdjson;$googletest${qt:+;$qt}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DLEXIDRIFT_BUILD_UI="$ui" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" -DLEXIDRIFT_BUILD_DATA=OFF \
  -DLEXIDRIFT_BUILD_PYTHON=OFF -DLEXIDRIFT_BUILD_TESTS="$($tests && echo ON || echo OFF)" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$build" -j "$jobs"
if $tests; then
  # Left out, as their expectations are POSIX's own (the faults' tests, made with POSIX limits,
  # permissions, FUSE and signals, are not built for Windows at all):
  # - tables whose expected lines hold the paths as written: on Windows the paths hold
  #   backslashes, which the tables escape ("\\"), as they escape every backslash;
  # - the reports under a folder, expected at "<folder>/<full path>" with the path's own "/", and
  #   a text found beside reports named "<folder>/<name>", compared as spelled;
  # - symbolic links to /dev/full; a path with a trailing space, which Windows drops from names;
  # - a cancel that looks for the run's temporaries in /proc/self/fd;
  # - the byte-for-byte check of many jobs, which walks its folders with more open handles than
  #   wine's C library allows;
  # - what a terminal shows, through /usr/bin/script, a program of the host's.
  posix_only='^(BatchCommand\.(SummaryPrintsOneLinePerFile|MeasuresPrintOneLinePerFile'
  posix_only+='|ListFileLinesComeBeforeThePathArguments|TheListComesFromStandardInputOrAPipe'
  posix_only+='|TablesWritePathsLosslesslyInBothFormats|JsonLinesHoldTheMeasuresWithNullForNa'
  posix_only+='|ControlCharactersOfNamesAreVisibleOnATerminalOnly)'
  posix_only+='|CorpusRun\.(JobsGiveWhatOneJobGivesByteForByte'
  posix_only+='|ReportsUnderAFolderKeepRelativeFoldersAndFullPathsAndNeverLeaveIt'
  posix_only+='|JsonLinesTextsAreMeasuredAsTheSameTextsInFiles'
  posix_only+='|AJsonLinesLineWithoutItsTextEndsTheRunNamingIt)'
  posix_only+='|TextWords\.ReportsFindTheirTextBesideThem'
  posix_only+='|ProcessingRunTest\.(AMissingFileStopsTheRunBeforeAnyWork|AFullDiskIsAnErrorNeverDone'
  posix_only+='|CancelWhileTheDistributionsAreWrittenLeavesNoReportOfTheText))$'
  # The window's tests (tests/ui) run here too, on the offscreen platform. Now and then wine
  # fails to start a test program (it fails at once, with no output); the tests that failed are
  # run once more, named, so that a test that fails again still fails the build.
  if ! ctest --test-dir "$build" -j 2 --output-on-failure -E "$posix_only"; then
    echo "windows.sh: running the tests that failed once more:" >&2
    sed 's/^/  /' "$build/Testing/Temporary/LastTestsFailed.log" >&2
    ctest --test-dir "$build" --output-on-failure --rerun-failed
  fi
fi

# The zip: the program stripped, its README and terms with CR LF, the licences of what is built in.
version=$(sed -n 's/^project(Lexidrift VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=lexidrift-batch-$version-windows-x86_64
package=$build/package
rm -rf "${package:?}/$name" "$package/$name.zip"
mkdir -p "$package/$name/licences"
$triple-strip -o "$package/$name/lexidrift-batch.exe" "$build/cli/lexidrift-batch.exe"
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
sed "s/@VERSION@/$version/g" "$root/data/windows/README-batch.txt" >"$package/README.tmp"
crlf "$package/README.tmp" "$package/$name/README.txt"
rm "$package/README.tmp"
crlf "$root/data/windows/TERMS.txt" "$package/$name/TERMS.txt"
crlf "$(ls /usr/share/doc/libicu[0-9]*/copyright | head -n 1)" "$package/$name/licences/ICU.txt"
crlf "$(ls /usr/share/doc/libsimdjson[0-9]*/copyright | head -n 1)" \
  "$package/$name/licences/simdjson.txt"
crlf /usr/share/doc/mingw-w64-common/copyright "$package/$name/licences/mingw-w64.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$package/$name/licences/GCC-runtime.txt"
(cd "$package" && find "$name" -print | LC_ALL=C sort | zip -q -X -9 "$name.zip" -@)
echo "Made $package/$name.zip" >&2

# The window's package, and its check under wine on a virtual screen.
if [ -n "$qt" ]; then
  mapfile -t made < <("$here/windows-package.sh" "$build" "$qt" "$package")
  echo "Made ${made[0]} and ${made[1]}" >&2
  if $tests; then
    "$here/windows-check.sh" "${made[0]}" "${made[1]}" >&2
  fi
fi
echo "$build/cli"
