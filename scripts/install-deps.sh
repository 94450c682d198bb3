#!/usr/bin/env bash
# Installs the Debian packages one use of the project needs, and nothing
# more. Does nothing when they are all present already.
#   scripts/install-deps.sh build   building the library and the command (install.sh)
#   scripts/install-deps.sh demo    the build's, and what the demo's steps run (demo.sh)
#   scripts/install-deps.sh test    everything: the tests, sanitizers, fuzzing and benchmarks (test.sh; the default)
# apt's own progress goes to a log file; only its failures are shown.
set -euo pipefail

use=${1:-test}

build_packages=(
  g++ cmake ninja-build pkg-config
  libexpected-dev libfmt-dev libboost1.81-dev libcli11-dev
  libspng-dev zlib1g-dev libopenmpt-dev libsimdjson-dev
  python3
)
demo_packages=(jq python3-pil python3-mido)
test_packages=(
  git clang-14 libclang-rt-14-dev llvm-14 clang-format-14
  libgtest-dev libgmock-dev libbenchmark-dev libwildmidi-dev
  python3-pytest python3-mypy python3-venv python3-pip python3-setuptools python3-wheel
  openmpt123 linux-perf time sox unar
  chromium
  tiled
)

case "$use" in
  build) packages=("${build_packages[@]}") ;;
  demo) packages=("${build_packages[@]}" "${demo_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${demo_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/install-deps.sh [build|demo|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing ${#missing[@]} Debian packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp "${TMPDIR:-/tmp}/zarv-apt.XXXXXX.log")
if ! { "${sudo_cmd[@]}" apt-get update -qq &&
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "installing the packages failed; apt's whole output is in $log" >&2
  exit 1
fi
rm -f "$log"
echo "installed"
