#!/usr/bin/env bash
# The R package as CRAN would check it and as a user installs it: the tarball of
# scripts/r-package.sh through `R CMD check --as-cran` (its testthat tests included; the only
# finding allowed is the note that the current time cannot be verified, for want of a network),
# then installed and checked against the batch command named as the argument [build/ci's] on a
# generated corpus (scripts/r-golden.R), also on the portable POSIX platform layer, and its tests
# run again with the slower ones.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${r_packages[@]}"
cd "$root"
batch=$(realpath "${1:-build/ci/cli/lexidrift-batch}")
tarball=$(bash scripts/r-package.sh | tail -n 1)
work="$root/build/r-check"
rm -rf "$work"
mkdir -p "$work/lib"
export MAKEFLAGS="-j${R_CHECK_JOBS:-2}"

# No PDF manual: LaTeX is not installed (the help pages are checked as Rd and as text). No
# questions to CRAN's servers (is the name taken, ...): the result must not depend on a network.
export _R_CHECK_CRAN_INCOMING_REMOTE_=false
# --strip: debug info only (the symbols stay for the compiled-code check); without it, the size
# of the debug info is a note.
export R_STRIP_SHARED_LIB="strip --strip-debug"
(cd "$work" && R CMD check --as-cran --no-manual --install-args=--strip "$tarball" >check.out 2>&1) ||
  { cat "$work/check.out" >&2; exit 1; }
log="$work/lexidrift.Rcheck/00check.log"
findings=$(grep -E '\.\.\. (NOTE|WARNING|ERROR)$' "$log" || true)
allowed='* checking for future file timestamps ... NOTE'
if [ -n "$findings" ] && { [ "$findings" != "$allowed" ] ||
  ! grep -qx 'unable to verify current time' "$log"; }; then
  echo "r-check.sh: R CMD check found more than the time note:" >&2
  cat "$log" >&2
  exit 1
fi
grep '^Status:' "$log"

R CMD INSTALL --strip --library="$work/lib" "$tarball" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
R_LIBS="$work/lib" Rscript scripts/r-golden.R "$batch" "$work/golden"
# The same tarball built on the portable POSIX layer, as on macOS or a BSD: the same numbers.
mkdir -p "$work/lib-posix"
LEXIDRIFT_PLATFORM=posix R CMD INSTALL --strip --library="$work/lib-posix" "$tarball" \
  >"$work/install-posix.log" 2>&1 || { cat "$work/install-posix.log" >&2; exit 1; }
grep -q 'platform/Posix.cpp' "$work/install-posix.log"
R_LIBS="$work/lib-posix" Rscript scripts/r-golden.R "$batch" "$work/golden-posix"
R_LIBS="$work/lib" NOT_CRAN=true Rscript -e 'testthat::test_dir("r/tests/testthat",
  package = "lexidrift", load_package = "installed", stop_on_failure = TRUE, reporter = "summary")'
