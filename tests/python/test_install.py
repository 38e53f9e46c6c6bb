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


def test_the_version_is_the_projects_everywhere():
    """The CMake project's version is the package's, the batch's and the
    citation's (a release that forgets one is caught here)."""
    import re

    import zorvan

    root = pathlib.Path(__file__).resolve().parents[2]
    project = re.search(r"project\(zorvan VERSION ([0-9.]+)", (root / "CMakeLists.txt").read_text()).group(1)
    assert zorvan.__version__ == project
    assert re.search(r'^version: "([0-9.]+)"', (root / "CITATION.cff").read_text(), re.M).group(1) == project
    batch = os.environ.get("ZORVAN_BATCH_EXE")
    if batch:
        out = subprocess.run([batch, "--version"], check=True, capture_output=True, text=True).stdout
        assert out == f"zorvan-batch {project}\n"
