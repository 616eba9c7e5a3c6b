"""Builds the compiled part of the `lexidrift` package, `lexidrift._lexidrift`, with this
project's CMake build: the core and the module only, optimised, for the Python running this."""

import os
import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
VERSION = re.search(r"project\(Lexidrift VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build = Path(self.build_temp).resolve() / "cmake"
        package = build / "package"
        subprocess.run(
            ["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=Release",
             "-DLEXIDRIFT_BUILD_PYTHON=ON", "-DLEXIDRIFT_BUILD_UI=OFF",
             "-DLEXIDRIFT_BUILD_TESTS=OFF", "-DLEXIDRIFT_BUILD_DATA=OFF",
             f"-DPython_EXECUTABLE={sys.executable}",
             f"-DLEXIDRIFT_PYTHON_PACKAGE_DIR={package}"],
            check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "_lexidrift", "-j", jobs],
                       check=True)
        built = package / target.name
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built), str(target))


setup(
    version=VERSION,
    ext_modules=[Extension("lexidrift._lexidrift", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
