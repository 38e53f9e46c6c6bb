"""cmake --install puts the package where the interpreter finds it below the
prefix; the README's first command works from there, away from the build."""

import os
import pathlib
import subprocess
import sys

import pytest


def test_installed_package_imports_and_simulates(tmp_path):
    build = os.environ.get("ZORVAN_BUILD_DIR")
    site = os.environ.get("ZORVAN_PYTHON_INSTALL_DIR")
    if not build or not site:
        pytest.skip("run through CTest, which names the build folder")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True, capture_output=True)
    package = prefix / site / "zorvan"
    assert (package / "__init__.py").is_file()
    assert any(p.name.startswith("_core") for p in package.iterdir())
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(prefix / site)
    out = subprocess.run(
        [sys.executable, "-c", "import zorvan; print(zorvan.__file__); print(zorvan.simulate(technique=1)[1].max())"],
        cwd=tmp_path, env=env, check=True, capture_output=True, text=True,
    ).stdout.split()
    assert pathlib.Path(out[0]).is_relative_to(prefix)
    assert float(out[1]) > 0
