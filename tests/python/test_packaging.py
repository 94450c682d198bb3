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


def test_pip_installs_the_package_into_a_virtual_environment(tmp_path) -> None:
    pytest.importorskip("ensurepip", reason="python3-venv is missing (scripts/install-deps.sh installs it)")
    # The environment sees the system's setuptools, so nothing is fetched;
    # the source is copied so that the build leaves nothing in the tree.
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", tmp_path / "venv"], check=True)
    source = shutil.copytree(PACKAGE, tmp_path / "python", ignore=shutil.ignore_patterns("__pycache__"))
    python = tmp_path / "venv" / "bin" / "python"
    environment = {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}
    subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-build-isolation", "--no-index", "--no-deps",
                    source], check=True, env=environment, cwd=tmp_path)  # fmt: skip
    shutil.rmtree(source)
    script = "import zarv, sys; print(zarv.__file__); print(zarv.graphics_header_json(bytes([5, 0x80, 16, 0])))"
    found = subprocess.run([python, "-c", script], check=True, env=environment, cwd=tmp_path, capture_output=True,
                           text=True)  # fmt: skip
    location, *document = found.stdout.splitlines()
    assert Path(location).is_relative_to(tmp_path / "venv")
    assert '"entry_count": 16' in "".join(document)
