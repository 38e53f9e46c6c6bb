#!/usr/bin/env bash
# Installs the checkout with pip into a fresh virtual environment made with
# Debian's interpreter and --system-site-packages (no package index needed),
# imports it from another folder and checks its metadata, then builds a
# wheel with pip wheel. Usage: scripts/check_pip.sh [SCRATCH_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scratch=${1:-$(mktemp -d)}
python=/usr/bin/python3
[ -x "$python" ] || python=python3
rm -rf "$scratch/venv" "$scratch/wheels"
"$python" -m venv --system-site-packages "$scratch/venv"
"$scratch/venv/bin/pip" install --no-build-isolation -q "$root"
(cd "$scratch" && "$scratch/venv/bin/python" - <<'PY'
import importlib.metadata as metadata
import pathlib
import sys

import zorvan

version = metadata.version("zorvan")
assert version == zorvan.__version__, (version, zorvan.__version__)
meta = metadata.metadata("zorvan")
assert meta["License"] == "BSD-3-Clause", meta["License"]
assert pathlib.Path(zorvan.__file__).is_relative_to(sys.prefix), zorvan.__file__
E, I = zorvan.simulate(technique=1)
assert len(E) == len(I) > 100 and I.max() > 0
print(f"pip install: zorvan {version} ({meta['License']}) from {pathlib.Path(zorvan.__file__).parent}")
PY
)
"$scratch/venv/bin/pip" wheel --no-build-isolation --no-deps -q -w "$scratch/wheels" "$root"
ls "$scratch"/wheels/zorvan-*.whl
