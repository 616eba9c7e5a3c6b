#!/usr/bin/env bash
# The wheel where nothing but Python is: installs build/wheel/lexidrift-*.whl (scripts/
# python-wheel.sh builds it) into a venv inside a minimal Debian 12 root (debootstrap
# --variant=minbase with python3, python3-venv, python3-numpy, python3-pandas and python3-pytest;
# no ICU, no simdjson) and runs the module's tests there, as root in a chroot. The batch
# command, their reference, runs there with its own libraries beside it, out of the module's
# reach. The root is made once and kept as a tarball in ${LEXIDRIFT_CACHE:-~/.cache/lexidrift},
# keyed by the hash of the function that makes it; each run unpacks a fresh copy.
# Usage: python-minimal-root.sh [PRESET] (the build whose batch command is the reference; ci)
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${minimal_root_packages[@]}"
cd "$root"
preset=${1:-ci}
batch=$root/build/$preset/cli/lexidrift-batch
wheel=$(ls build/wheel/lexidrift-*.whl)
[ -x "$batch" ] || { echo "python-minimal-root: no batch command at $batch" >&2; exit 1; }
cache=${LEXIDRIFT_CACHE:-$HOME/.cache/lexidrift}
mirror=${LEXIDRIFT_DEBIAN_MIRROR:-http://deb.debian.org/debian}

# What the root holds, and the check that it holds nothing the wheel carries.
make_root() {
  local target=$1
  debootstrap --variant=minbase \
    --include=python3,python3-venv,python3-numpy,python3-pandas,python3-pytest \
    bookworm "$target" "$mirror"
  if chroot "$target" dpkg-query -W -f '${Package}\n' | grep -E '^lib(icu|simdjson)'; then
    echo "python-minimal-root: the root has ICU or simdjson" >&2
    return 1
  fi
  chroot "$target" apt-get clean
}

key=$(declare -f make_root | sha256sum | cut -c1-16)
tarball=$cache/python-minimal-root-$key.tar
if [ ! -f "$tarball" ]; then
  mkdir -p "$cache"
  made=$(mktemp -d "$cache/python-minimal-root.XXXXXX")
  make_root "$made/root"
  tar -C "$made/root" -cf "$made/root.tar" .
  mv "$made/root.tar" "$tarball"
  rm -rf "$made"
fi

scratch=build/minimal-root
umount_all() {
  for mount in dev/shm proc; do
    mountpoint -q "$scratch/$mount" && umount "$scratch/$mount"
  done
  return 0
}
umount_all
rm -rf "$scratch"
trap 'umount_all; rm -rf "$scratch"' EXIT
mkdir -p "$scratch"
tar -C "$scratch" -xf "$tarball"
mount -t proc proc "$scratch/proc"
mkdir -p "$scratch/dev/shm"
mount -t tmpfs -o size=64m shm "$scratch/dev/shm"  # multiprocessing's semaphores

# The batch command with the libraries it links, behind a wrapper of its own.
mkdir -p "$scratch/opt/batch/lib" "$scratch/src/python" "$scratch/src/tests/data"
cp "$batch" "$scratch/opt/batch/lexidrift-batch.bin"
ldd "$batch" | awk '$3 ~ /^\// {print $3}' | grep -E 'lib(icu|simdjson)' |
  xargs -I{} cp -L {} "$scratch/opt/batch/lib/"
cat >"$scratch/opt/batch/lexidrift-batch" <<'WRAPPER'
#!/bin/sh
LD_LIBRARY_PATH=/opt/batch/lib exec /opt/batch/lexidrift-batch.bin "$@"
WRAPPER
chmod 755 "$scratch/opt/batch/lexidrift-batch"
cp "$wheel" "$scratch/src/"
cp -r python/tests "$scratch/src/python/"
cp tests/data/prose.txt "$scratch/src/tests/data/"
chmod -R a+rX "$scratch/src" "$scratch/opt"

chroot "$scratch" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root /bin/sh -eu -c "
  python3 -m venv --system-site-packages /opt/venv
  /opt/venv/bin/python -m pip install --quiet --no-index --no-deps /src/$(basename "$wheel")
  cd /tmp
  /opt/venv/bin/python -c '
import lexidrift, sys
assert lexidrift.__file__.startswith(\"/opt/venv/\"), lexidrift.__file__
maps = open(\"/proc/self/maps\").read()
assert \"/opt/venv/\" in maps and \"libicuuc-lexidrift\" in maps
assert \"/usr/lib/x86_64-linux-gnu/libicu\" not in maps
print(\"python-minimal-root: the wheel loads its own ICU\")
'
  LEXIDRIFT_BATCH=/opt/batch/lexidrift-batch PYTHONDONTWRITEBYTECODE=1 \
    /opt/venv/bin/python -m pytest -q -p no:cacheprovider /src/python/tests/test_module.py \
      /src/python/tests/test_habits.py /src/python/tests/test_signatures.py \
      /src/python/tests/test_table.py /src/python/tests/test_plot.py
"
echo "python-minimal-root: the wheel passed its tests in a Debian 12 root without ICU"
