#!/usr/bin/env bash
# The Python package as a user gets it: builds the wheel with Debian's tools (no download),
# installs it into a fresh venv and runs the module's tests against that install, with the batch
# command of the build named as the argument [ci] as their reference (scripts/test.sh builds it).
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/deps.sh" "${build_packages[@]}" "${python_packages[@]}"
cd "$root"
preset=${1:-ci}
python=/usr/bin/python3  # Debian's: the python3 first on PATH may be another interpreter
rm -rf build/wheel build/wheel-venv
"$python" -m build --no-isolation --wheel --outdir build/wheel
# Debian's numpy, pandas, Dask and pytest from the system; nothing from an index.
"$python" -m venv --system-site-packages build/wheel-venv
build/wheel-venv/bin/python -m pip install --no-index --no-deps build/wheel/lexidrift-*.whl
cd build/wheel  # away from the sources: the installed package is the one imported
../wheel-venv/bin/python - <<'PYTHON'
import lexidrift
assert "/wheel-venv/" in lexidrift.__file__, lexidrift.__file__
assert lexidrift.analyze("a b a c", lag=2).mattr == 1.0
PYTHON
LEXIDRIFT_BATCH="$root/build/$preset/cli/lexidrift-batch" PYTHONDONTWRITEBYTECODE=1 \
  ../wheel-venv/bin/python -m pytest -q -p no:cacheprovider "$root/python/tests"
