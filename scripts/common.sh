# The packages every build needs; sourced by the scripts beside it.
build_packages=(g++ cmake ninja-build pkg-config libicu-dev qt6-base-dev qt6-svg-dev libxcb1-dev fonts-wine help2man
  libsimdjson-dev)
test_packages=(libgtest-dev libmpfr-dev man-db bash-completion parallel libfuse3-dev fuse3)
# The Python module (built by the dev and ci presets), its tests, and its wheel in a venv.
python_packages=(python3-dev pybind11-dev python3-pytest python3-numpy python3-pandas python3-matplotlib patchelf python3-dask
  python3-distributed python3-build python3-setuptools python3-wheel python3-venv)
# The Slurm recipe's check: a one-node cluster of its own (scripts/slurm/check.sh).
slurm_packages=(slurm-wlm munge)
bench_packages=(libbenchmark-dev time bc)
fuzz_packages=(clang-14 libclang-rt-14-dev)
lint_packages=(clang-format-14 clang-tidy-14)
# The wheel tested in a minimal Debian 12 root (scripts/python-minimal-root.sh).
minimal_root_packages=(debootstrap patchelf)
package_packages=(dpkg-dev file python3-dev pybind11-dev)  # the package holds the Python module
package_check_packages=(desktop-file-utils appstream man-db lintian)
icon_packages=(librsvg2-bin)
# The R package (scripts/r-package.sh) and its check.
r_packages=(r-base-dev r-cran-cpp11 r-cran-testthat devscripts)  # devscripts: checkbashisms
# The Windows build (scripts/windows.sh): mingw-w64 with POSIX threads, wine to run its programs
# and tests, the tools that fetch Debian's source packages, and zip.
windows_packages=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64 googletest dpkg-dev zip cmake
  ninja-build libicu-dev libsimdjson-dev)  # the last two for their licences
# Qt for Windows, built once into the cache (scripts/windows-qt.sh).
windows_qt_packages=(g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools cmake ninja-build
  xz-utils)
# The Windows package (scripts/windows-package.sh): the zip and the NSIS installer, and the
# Debian packages whose licence files it ships.
windows_package_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 zip nsis
  libqt6core6 libicu72 libsimdjson14 mingw-w64-common gcc-mingw-w64-base)
# The window's checks under wine (scripts/windows-check.sh).
windows_check_packages=(wine64 xvfb xdotool openbox x11-utils imagemagick unzip librsvg2-bin)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
