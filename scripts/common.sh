# The packages every build needs; sourced by the scripts beside it.
build_packages=(g++ cmake ninja-build pkg-config libicu-dev qt6-base-dev fonts-wine)
test_packages=(libgtest-dev)
bench_packages=(libbenchmark-dev time bc)
fuzz_packages=(clang-14 libclang-rt-14-dev)
lint_packages=(clang-format-14 clang-tidy-14)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
