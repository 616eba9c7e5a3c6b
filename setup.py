"""Builds the compiled part of the `lexidrift` package, `lexidrift._lexidrift`, with this
project's CMake build: the core and the module only, optimised, for the Python running this.

The wheel carries the libraries the module links beyond the C and C++ runtime (ICU, simdjson)
in lexidrift/_libs, renamed so that they never stand in for a system copy, and found there by
$ORIGIN (patchelf), so that it installs on any x86-64 Linux with glibc and libstdc++ as new as
the build machine's."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
VERSION = re.search(r"project\(Lexidrift VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text()).group(1)


# What a system gives every program: never carried.
RUNTIME = ("linux-vdso.so", "ld-linux", "libc.so", "libm.so", "libstdc++.so", "libgcc_s.so",
           "libpthread.so", "libdl.so", "librt.so")


def linked(binary):
    """The shared libraries `binary` loads, as ldd resolves them: name -> path."""
    listed = subprocess.run(["ldd", str(binary)], capture_output=True, text=True,
                            check=True).stdout
    found = {}
    for line in listed.splitlines():
        match = re.match(r"\s*(\S+) => (\S+)", line)
        if match and match.group(2) == "not":
            raise RuntimeError(f"{binary} needs {match.group(1)}, which is not found")
        if match:
            found[match.group(1)] = match.group(2)
        elif line.strip() and "=>" not in line and "statically linked" not in line:
            found[os.path.basename(line.split()[0])] = line.split()[0]
    return found


def patchelf(*arguments):
    subprocess.run(["patchelf", *map(str, arguments)], check=True)


def carry_libraries(extension):
    """Copies the libraries `extension` needs beyond the runtime next to it, in _libs, and points
    it and them at each other: renamed (libicuuc.so.72 -> libicuuc-lexidrift.so.72), their own
    runpath $ORIGIN, the module's $ORIGIN/_libs."""
    libs = extension.parent / "_libs"
    shutil.rmtree(libs, ignore_errors=True)
    libs.mkdir()
    carried = {name: path for name, path in linked(extension).items()
               if not name.startswith(RUNTIME)}
    renamed = {name: name.replace(".so", "-lexidrift.so", 1) for name in carried}
    for name, path in carried.items():
        copy = libs / renamed[name]
        shutil.copyfile(os.path.realpath(path), copy)
        copy.chmod(0o755)
        patchelf("--set-soname", renamed[name], copy)
        patchelf("--set-rpath", "$ORIGIN", copy)
        needed = subprocess.run(["patchelf", "--print-needed", str(copy)], capture_output=True,
                                text=True, check=True).stdout.split()
        for other in needed:
            if other in renamed:
                patchelf("--replace-needed", other, renamed[other], copy)
    for name in carried:
        patchelf("--replace-needed", name, renamed[name], extension)
    patchelf("--set-rpath", "$ORIGIN/_libs", extension)
    # Nothing left that the system must have beyond the runtime.
    for binary in [extension, *libs.iterdir()]:
        for name, path in linked(binary).items():
            if not name.startswith(RUNTIME) and not path.startswith(str(libs)):
                raise RuntimeError(f"{binary.name} still needs {name} from {path}")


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
        shutil.copyfile(built, target)  # afresh: the copy is patched
        carry_libraries(target)


setup(
    version=VERSION,
    ext_modules=[Extension("lexidrift._lexidrift", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
