"""The README's Python example runs as written on the demo's sample files,
and prints what its `#>` lines say."""

from __future__ import annotations

import os
import re
import subprocess
import sys
from pathlib import Path

README = Path(__file__).resolve().parents[2] / "README.md"


def python_example() -> str:
    text = README.read_text()
    section = text[text.index("\n## Python\n") :]
    return re.search(r"```python\n(.*?)```", section, flags=re.S).group(1)


def test_the_readme_example_runs_and_prints_what_it_says(samples, tmp_path) -> None:
    example = python_example()
    (tmp_path / "samples").symlink_to(samples.folder)
    ran = subprocess.run([sys.executable, "-c", example], cwd=tmp_path, capture_output=True, text=True,
                         env=dict(os.environ), check=False)  # fmt: skip
    assert ran.returncode == 0, ran.stderr
    expected = [line[3:] for line in example.splitlines() if line.startswith("#> ")]
    assert ran.stdout.splitlines() == expected
    assert (tmp_path / "dungeon-edited.dat").read_bytes() != samples["dungeon-le.dat"]
    assert sorted(path.name for path in tmp_path.glob("sound-*.wav")) == ["sound-128.wav", "sound-129.wav",
                                                                            "sound-130.wav"]  # fmt: skip
