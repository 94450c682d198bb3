"""The zarv package with its shared library inside, as native Python packages
are built: after `pip install ./python` (or installing the wheel that
`pip wheel ./python` makes) `import zarv` needs no variable and no other
install.

The library comes from ZARV_BUILD_DIR, a build of this repository
(scripts/build.sh puts one in build/release), when that is set; otherwise it
is built here with CMake from the repository this folder lies in, into a
scratch folder. Nothing is written into the source tree: setuptools' own
build and metadata folders go to a scratch folder too.
"""

from __future__ import annotations

import atexit
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent
LIBRARY = "libzarv.so.0"
# One scratch folder per run of this file, gone when it ends.
SCRATCH = Path(tempfile.mkdtemp(prefix="zarv-python-build-"))
atexit.register(shutil.rmtree, SCRATCH, True)


def library_of_build(build: Path) -> Path:
    library = build / "src" / "ffi" / LIBRARY
    if not library.exists():
        raise SystemExit(f"zarv: {library} does not exist: build the library first "
                         "(scripts/build.sh release --product) or leave ZARV_BUILD_DIR unset")
    return library


def build_library() -> Path:
    """The library built from the repository around this folder."""
    source = HERE.parent
    if not (source / "CMakeLists.txt").exists():
        raise SystemExit("zarv: no library to put in the package: set ZARV_BUILD_DIR to a build of zarv, or "
                         "build the package from the python/ folder of the zarv repository")
    build = SCRATCH / "library"
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    subprocess.run(["cmake", "-S", str(source), "-B", str(build), *generator, "-DCMAKE_BUILD_TYPE=Release",
                    "-DZARV_BUILD_TOOLS=OFF", "-DZARV_BUILD_TESTS=OFF"], check=True)  # fmt: skip
    subprocess.run(["cmake", "--build", str(build), "--target", "zarv"], check=True)
    return library_of_build(build)


class BuildWithLibrary(build_py):
    """The Python modules, and the library copied beside them (the file, not
    a link to it), where the package looks first."""

    def run(self) -> None:
        super().run()
        build_dir = os.environ.get("ZARV_BUILD_DIR")
        library = library_of_build(Path(build_dir)) if build_dir else build_library()
        target = Path(self.build_lib) / "zarv" / LIBRARY
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(library, target)


class NativeDistribution(Distribution):
    """A wheel for one platform: the library inside is machine code."""

    def has_ext_modules(self) -> bool:
        return True


setup(
    cmdclass={"build_py": BuildWithLibrary},
    distclass=NativeDistribution,
    options={"build": {"build_base": str(SCRATCH / "build")}, "egg_info": {"egg_base": str(SCRATCH)}},
)
