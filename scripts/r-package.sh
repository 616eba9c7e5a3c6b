#!/usr/bin/env bash
# Assembles the R package's source tarball: r/ with the sources of the core's in-memory engine
# copied into src/ (as the core's own CMake lists them, so that a move of files in core/ needs no
# change here), the JSON Lines reader left out so that simdjson is not needed. Needs R
# (r-base-dev) and the build packages. Prints the tarball's path as its last line.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" g++ cmake ninja-build pkg-config libicu-dev libsimdjson-dev "${r_packages[@]}"
cd "$root"
out="$root/build/r-package"
rm -rf "$out"
mkdir -p "$out"

# The core's libraries as CMake defines them (configured only; nothing is built).
cmake -S . -B "$out/cmake" -G Ninja -DLEXIDRIFT_BUILD_UI=OFF -DLEXIDRIFT_BUILD_TESTS=OFF \
  -DLEXIDRIFT_BUILD_DATA=OFF -DLEXIDRIFT_BUILD_PYTHON=OFF >"$out/cmake.log" 2>&1 ||
  { cat "$out/cmake.log" >&2; exit 1; }
list="$out/cmake/core-sources.txt"

declare -A dir sources links includes definitions
targets=()
while read -r key value; do
  case $key in
    target) target=$value; targets+=("$value") ;;
    dir) dir[$target]=$value ;;
    sources) sources[$target]=$value ;;
    links) links[$target]=$value ;;
    includes) includes[$target]=$value ;;
    definitions) definitions[$target]=$value ;;
  esac
done <"$list"

# The library that holds the in-memory analysis, and the core's libraries it links.
engine=
for target in "${targets[@]}"; do
  case ";${sources[$target]};" in *";TextAnalysis.cpp;"* | *"/TextAnalysis.cpp;"*) engine=$target ;; esac
done
[ -n "$engine" ] || { echo "r-package.sh: no library of core/ builds TextAnalysis.cpp" >&2; exit 1; }
declare -A wanted
pending=("$engine")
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

# Every header of core/, and the sources of those libraries less the JSON Lines reader's.
pkg="$out/lexidrift"
cp -r r "$pkg"
version=$(sed -n 's/^project(Lexidrift VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sed -i "s/^Version: .*/Version: $version/" "$pkg/DESCRIPTION"
(cd "$root" && find core -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) -print0 |
  xargs -0 cp --parents -t "$pkg/src")
objects=()
cppflags=(-I.)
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
    relative=${folder#"$root"}
    flag="-I.${relative}"
    [[ " ${cppflags[*]} " == *" $flag "* ]] || cppflags+=("$flag")
  done
  IFS=';' read -ra defines <<<"${definitions[$target]}"
  for define in "${defines[@]}"; do
    case $define in "" | SIMDJSON*) continue ;; esac
    [[ " ${cppflags[*]} " == *" -D$define "* ]] || cppflags+=("-D$define")
  done
done
mapfile -t objects < <(printf '%s\n' "${objects[@]}" | sort)
sed -i -e "s|@CORE_CPPFLAGS@|${cppflags[*]}|" -e "s|@CORE_OBJECTS@|${objects[*]}|" \
  "$pkg/src/Makevars.in"

cd "$out"
R CMD build --no-build-vignettes lexidrift >"$out/build.log" 2>&1 || { cat "$out/build.log" >&2; exit 1; }
echo "$out/lexidrift_$version.tar.gz"
