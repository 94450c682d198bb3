#!/usr/bin/env bash
# Installs the build with scripts/install.sh into the default prefix of a
# scratch home, then checks that the installed command runs and that Python
# imports the package with no variable set, loading the installed library.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$HOME"
ZARV_BUILD_DIR="$build" PYTHON=/usr/bin/python3 "$here/../../scripts/install.sh" >/dev/null
unset ZARV_LIBRARY PYTHONPATH LD_LIBRARY_PATH
cd /
# Read whole before matching: grep -q leaving early would end the command
# with SIGPIPE, which pipefail reports as a failure.
header=$(printf '\x05\x80\x10\x00' | "$HOME/.local/bin/zarv" graphics header -)
grep -q '"entry_count": 16' <<<"$header"
/usr/bin/python3 - "$HOME/.local/lib" <<'PY'
import os, sys
import zarv
loaded = os.path.realpath(zarv.library_path())
assert loaded == os.path.realpath(os.path.join(sys.argv[1], "libzarv.so.0")), loaded
assert zarv.graphics_header_json(b"\x05\x80\x10\x00").endswith('"entry_count": 16\n}')
print("installed package loads", loaded)
PY
