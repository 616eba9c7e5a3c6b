# The packages every build needs; sourced by the scripts beside it.
build_packages=(g++ cmake ninja-build pkg-config libicu-dev qt6-base-dev qt6-svg-dev libxcb1-dev fonts-wine help2man
  libsimdjson-dev)
test_packages=(libgtest-dev libmpfr-dev man-db bash-completion parallel)
# The Python module (built by the dev and ci presets), its tests, and its wheel in a venv.
python_packages=(python3-dev pybind11-dev python3-pytest python3-numpy python3-pandas python3-dask
  python3-distributed python3-build python3-setuptools python3-wheel python3-venv)
# The Slurm recipe's check: a one-node cluster of its own (scripts/slurm/check.sh).
slurm_packages=(slurm-wlm munge)
bench_packages=(libbenchmark-dev time bc)
fuzz_packages=(clang-14 libclang-rt-14-dev)
lint_packages=(clang-format-14 clang-tidy-14)
package_packages=(dpkg-dev file)
package_check_packages=(desktop-file-utils appstream man-db)
icon_packages=(librsvg2-bin)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
