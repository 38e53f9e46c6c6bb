"""The build step behind pyproject.toml: configures the project with CMake
(the desktop application, the tests and the benchmarks left out), builds the
compiled part of the zorvan package and puts it beside the Python half.

The version is the CMake project's. Options for CMake may be given in the
environment variable ZORVAN_CMAKE_ARGS (blank-separated)."""

import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(\s*zorvan\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt names no project version")
    return match.group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build), *generator,
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython_EXECUTABLE={sys.executable}",
            "-DZORVAN_PYTHON=ON", "-DZORVAN_WITH_QT=OFF", "-DZORVAN_TESTS=OFF", "-DZORVAN_BENCH=OFF",
            *shlex.split(os.environ.get("ZORVAN_CMAKE_ARGS", "")),
        ]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(8, os.cpu_count() or 1)))
        subprocess.run(["cmake", "--build", str(build), "--target", "zorvan_python_package", "-j", jobs], check=True)
        # The compiled files of the package folder the build made.
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).parent
        target.mkdir(parents=True, exist_ok=True)
        for built in (build / "python" / "zorvan").iterdir():
            if built.suffix == ".so":
                shutil.copy2(built, target / built.name)


setup(
    version=project_version(),
    ext_modules=[CMakeExtension("zorvan._core")],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-pip"}},
)
