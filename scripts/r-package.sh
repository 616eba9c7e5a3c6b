#!/usr/bin/env bash
# Assembles the R package's source tarball: r/ with the sources of the core's in-memory engine
# copied into src/ (as the core's own CMake lists them, so that a move of files in core/ needs no
# change here) with the headers they include, the JSON Lines reader left out so that simdjson is
# not needed (the engine's library has neither it nor the report writer). The platform layer's
# files of Linux and of portable POSIX both go in; the package's configure builds the one for the
# system it runs on. Needs R (r-base-dev) and CMake. Prints the tarball's path as its last line.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" g++ cmake ninja-build pkg-config libicu-dev libsimdjson-dev "${r_packages[@]}"
cd "$root"
out="$root/build/r-package"
rm -rf "$out"
mkdir -p "$out"
pkg="$out/lexidrift"
cp -r r "$pkg"
# The program's terms of use, as the repository states them.
cp LICENSE "$pkg/LICENSE"
version=$(sed -n 's/^project(Lexidrift VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sed -i "s/^Version: .*/Version: $version/" "$pkg/DESCRIPTION"

# engine PLATFORM: configures the core for that platform layer (nothing is built), copies the
# sources of the library that holds the in-memory analysis and of the core's libraries it links,
# less the JSON Lines reader's, and writes their objects to $out/objects-PLATFORM and the
# preprocessor flags to $out/cppflags-PLATFORM.
engine() {
  local platform=$1 build="$out/cmake-$1"
  cmake -S . -B "$build" -G Ninja -DLEXIDRIFT_BUILD_UI=OFF -DLEXIDRIFT_BUILD_TESTS=OFF \
    -DLEXIDRIFT_BUILD_DATA=OFF -DLEXIDRIFT_BUILD_PYTHON=OFF -DLEXIDRIFT_PLATFORM="$platform" \
    >"$build.log" 2>&1 || { cat "$build.log" >&2; exit 1; }
  local -A dir=() sources=() links=() includes=() definitions=() wanted=()
  local targets=() target key value
  while read -r key value; do
    case $key in
      target) target=$value; targets+=("$value") ;;
      dir) dir[$target]=$value ;;
      sources) sources[$target]=$value ;;
      links) links[$target]=$value ;;
      includes) includes[$target]=$value ;;
      definitions) definitions[$target]=$value ;;
    esac
  done <"$build/core-sources.txt"

  local engine=
  for target in "${targets[@]}"; do
    case ";${sources[$target]};" in *";TextAnalysis.cpp;"* | *"/TextAnalysis.cpp;"*) engine=$target ;; esac
  done
  [ -n "$engine" ] || { echo "r-package.sh: no library of core/ builds TextAnalysis.cpp" >&2; exit 1; }
  local pending=("$engine") linked link
  while [ ${#pending[@]} -gt 0 ]; do
    target=${pending[0]}
    pending=("${pending[@]:1}")
    [ -n "${wanted[$target]:-}" ] && continue
    wanted[$target]=1
    IFS=';' read -ra linked <<<"${links[$target]}"
    for link in "${linked[@]}"; do
      link=${link#\$<LINK_ONLY:}
      link=${link%>}
      [ -n "${dir[$link]:-}" ] && pending+=("$link")
    done
  done

  local objects=() cppflags=(-I.) files file folders folder defines define flag relative
  for target in "${!wanted[@]}"; do
    IFS=';' read -ra files <<<"${sources[$target]}"
    for file in "${files[@]}"; do
      case $file in /*) ;; *) file="${dir[$target]}/$file" ;; esac
      case $file in *.cpp | *.cc) ;; *) continue ;; esac
      if grep -Eq '#include [<"](simdjson|.*JsonLinesInput\.h)' "$file"; then
        echo "r-package.sh: left out ${file#"$root"/} (the JSON Lines reader)" >&2
        continue
      fi
      relative=${file#"$root"/}
      cp --parents -t "$pkg/src" "$relative"
      objects+=("${relative%.*}.o")
    done
    IFS=';' read -ra folders <<<"${includes[$target]}"
    for folder in "${folders[@]}"; do
      case $folder in "$root" | "$root"/*) ;; *) continue ;; esac  # the system's own
      flag="-I.${folder#"$root"}"
      [[ " ${cppflags[*]} " == *" $flag "* ]] || cppflags+=("$flag")
    done
    IFS=';' read -ra defines <<<"${definitions[$target]}"
    for define in "${defines[@]}"; do
      case $define in "" | SIMDJSON*) continue ;; esac
      [[ " ${cppflags[*]} " == *" -D$define "* ]] || cppflags+=("-D$define")
    done
  done
  printf '%s\n' "${objects[@]}" | sort >"$out/objects-$platform"
  echo "${cppflags[*]}" >"$out/cppflags-$platform"
}
engine linux
engine posix
# The headers of core/ that the package's sources include, and those they include in turn (every
# #include line counts, whatever #if it stands under): none of the report writer's.
pending=()
while IFS= read -r -d '' file; do pending+=("$file"); done < <(find "$pkg/src" -name '*.cpp' -print0)
declare -A copied=()
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  for header in $(sed -n 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(\(core\|lexidrift\)/[^"]*\)".*@\1@p' "$file"); do
    case $header in lexidrift/*) header=core/include/$header ;; esac
    [ -n "${copied[$header]:-}" ] && continue
    copied[$header]=1
    [ -f "$header" ] || { echo "r-package.sh: $file includes $header, which is not there" >&2; exit 1; }
    cp --parents -t "$pkg/src" "$header"
    pending+=("$header")
  done
done
cmp -s "$out/cppflags-linux" "$out/cppflags-posix" ||
  { echo "r-package.sh: the platforms' flags differ; the package's configure takes one" >&2; exit 1; }
joined() { tr '\n' ' ' <"$1" | sed 's/ $//'; }
comm -12 "$out/objects-linux" "$out/objects-posix" >"$out/objects-common"
comm -23 "$out/objects-linux" "$out/objects-posix" >"$out/objects-linux-only"
comm -13 "$out/objects-linux" "$out/objects-posix" >"$out/objects-posix-only"
sed -i -e "s|@CORE_CPPFLAGS@|$(cat "$out/cppflags-linux")|" \
  -e "s|@CORE_OBJECTS@|$(joined "$out/objects-common")|" "$pkg/src/Makevars.in"
sed -i -e "s|@LINUX_OBJECTS@|$(joined "$out/objects-linux-only")|" \
  -e "s|@POSIX_OBJECTS@|$(joined "$out/objects-posix-only")|" "$pkg/configure"

cd "$out"
R CMD build --no-build-vignettes lexidrift >"$out/build.log" 2>&1 || { cat "$out/build.log" >&2; exit 1; }
echo "$out/lexidrift_$version.tar.gz"
