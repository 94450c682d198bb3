"""Where `import zarv` finds the library: ZARV_LIBRARY, beside the package,
the system's loader, and a clear ImportError when none of them works."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import zarv

PROJECT_VERSION = os.environ["ZARV_PROJECT_VERSION"]

PACKAGE = Path(zarv.__file__).resolve().parent
BUILT_LIBRARY = Path(os.environ["ZARV_LIBRARY"]).resolve()
REPORT = "import zarv; print(zarv.library_path()); print(zarv.version())"


def run_import(tmp_path: Path, **variables: str) -> subprocess.CompletedProcess[str]:
    """Imports a copy of the package in a fresh interpreter whose
    environment has only the given lookup variables."""
    environment = {k: v for k, v in os.environ.items() if k not in ("ZARV_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")}
    environment.update(variables, PYTHONPATH=str(tmp_path / "site"))
    return subprocess.run([sys.executable, "-c", REPORT], env=environment, cwd=tmp_path, capture_output=True, text=True)


@pytest.fixture
def package_copy(tmp_path: Path) -> Path:
    destination = tmp_path / "site" / "zarv"
    shutil.copytree(PACKAGE, destination, ignore=shutil.ignore_patterns("__pycache__", "libzarv.so*"))
    return destination


def test_the_variable_names_the_library(tmp_path, package_copy) -> None:
    # Beside the package lies another copy; the variable wins.
    (package_copy / "libzarv.so.0").symlink_to(BUILT_LIBRARY)
    renamed = tmp_path / "renamed-zarv.so"
    shutil.copy(BUILT_LIBRARY, renamed)
    result = run_import(tmp_path, ZARV_LIBRARY=str(renamed))
    assert result.stdout.splitlines() == [str(renamed), PROJECT_VERSION], result.stderr


def test_the_library_beside_the_package(tmp_path, package_copy) -> None:
    (package_copy / "libzarv.so.0").symlink_to(BUILT_LIBRARY)
    result = run_import(tmp_path)
    assert result.stdout.splitlines() == [str(package_copy / "libzarv.so.0"), PROJECT_VERSION], result.stderr


def test_the_system_loader_last(tmp_path, package_copy) -> None:
    result = run_import(tmp_path, LD_LIBRARY_PATH=str(BUILT_LIBRARY.parent))
    assert result.stdout.splitlines() == ["libzarv.so.0", PROJECT_VERSION], result.stderr


@pytest.mark.parametrize(
    "library, complaint",
    [("missing/libzarv.so.0", "cannot open shared object file"), ("libm.so.6", "undefined symbol: zarv_version")],
)
def test_a_wrong_library_is_an_import_error_naming_it(tmp_path, package_copy, library, complaint) -> None:
    (package_copy / "libzarv.so.0").symlink_to(BUILT_LIBRARY)  # never used in place of the named one
    result = run_import(tmp_path, ZARV_LIBRARY=library)
    assert result.returncode != 0 and result.stdout == ""
    assert "ImportError: zarv: cannot load the zarv shared library; set ZARV_LIBRARY" in result.stderr
    assert f"  {library} (ZARV_LIBRARY): " in result.stderr and complaint in result.stderr
