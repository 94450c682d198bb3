#!/usr/bin/env bash
# Sets up, builds, writes the sample files of every format and runs every
# converter of the zarv command on them. Everything lands in demo-out/.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== checking the Debian packages the build needs (installs what is missing)"
scripts/install-deps.sh demo
echo "== building the library, the command and the sample writer into build/release (about two minutes the first time, seconds after)"
scripts/build.sh release --product
echo "== the zarv command is build/release/tools/zarv (scripts/install.sh puts it on your PATH)"
exec tools/demo/run-demo build/release demo-out
