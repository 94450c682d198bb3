"""`pip install ./python` into a virtual environment, with no network: the
installed package imports and converts with the library of this build."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tomllib
from pathlib import Path

import pytest

PACKAGE = Path(__file__).resolve().parents[2] / "python"


def test_the_project_version_is_the_library_version() -> None:
    with open(PACKAGE / "pyproject.toml", "rb") as file:
        assert tomllib.load(file)["project"]["version"] == os.environ["ZARV_PROJECT_VERSION"]


def without_variables() -> dict[str, str]:
    """The environment of a user who set nothing: no ZARV_LIBRARY, no
    PYTHONPATH (the build's own folder is still named, for the build step)."""
    return {name: value for name, value in os.environ.items() if name not in ("PYTHONPATH", "ZARV_LIBRARY")}


def venv(path: Path, system_site: bool) -> Path:
    pytest.importorskip("ensurepip", reason="python3-venv is missing (scripts/install-deps.sh installs it)")
    subprocess.run([sys.executable, "-m", "venv", *(["--system-site-packages"] if system_site else []), path],
                   check=True)  # fmt: skip
    return path / "bin" / "python"


def imports_from(python: Path, where: Path) -> None:
    """`import zarv` converts with the library inside the environment."""
    script = ("import zarv, zarv._calls as calls; print(calls.LIBRARY_PATH); "
              "print(zarv.graphics_header_json(bytes([5, 0x80, 16, 0])))")  # fmt: skip
    found = subprocess.run([python, "-c", script], check=True, env=without_variables(), cwd="/",
                           capture_output=True, text=True)  # fmt: skip
    location, *document = found.stdout.splitlines()
    assert Path(location).is_relative_to(where)
    assert '"entry_count": 16' in "".join(document)


def source_copy(tmp_path: Path) -> Path:
    return shutil.copytree(PACKAGE, tmp_path / "python", ignore=shutil.ignore_patterns("__pycache__"))


def pip(python: Path, *args: object) -> None:
    # The environment sees the system's setuptools, so nothing is fetched.
    subprocess.run([python, "-m", "pip", *args, "--quiet", "--no-build-isolation", "--no-index", "--no-deps"],
                   check=True, env=without_variables(), cwd="/")  # fmt: skip


def test_pip_installs_the_package_with_its_library_into_a_virtual_environment(tmp_path) -> None:
    python = venv(tmp_path / "venv", system_site=True)
    source = source_copy(tmp_path)
    pip(python, "install", source)
    # The build wrote nothing into the source.
    assert sorted(path.name for path in source.iterdir()) == ["pyproject.toml", "setup.py", "zarv"]
    assert not list(source.rglob("*.egg-info")) and not list(source.rglob("libzarv*"))
    shutil.rmtree(source)
    imports_from(python, tmp_path / "venv")


def test_pip_wheel_makes_a_wheel_that_works_alone(tmp_path) -> None:
    builder = venv(tmp_path / "builder", system_site=True)
    pip(builder, "wheel", "-w", tmp_path / "wheels", source_copy(tmp_path))
    (wheel,) = (tmp_path / "wheels").iterdir()
    assert wheel.name.startswith(f"zarv-{os.environ['ZARV_PROJECT_VERSION']}-") and "linux" in wheel.name
    # A fresh environment that sees nothing of the system's packages.
    python = venv(tmp_path / "user", system_site=False)
    subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-index", wheel], check=True,
                   env=without_variables(), cwd="/")  # fmt: skip
    imports_from(python, tmp_path / "user")
