#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds and runs a C host
# against it three ways: the CMake package (shared and static) and pkg-config.
# Usage: check_install.sh BUILD_DIR [with-command|library-only]
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$here/consumer" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_C_COMPILER=gcc \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch/consumer" >/dev/null
LD_LIBRARY_PATH="$scratch/prefix/lib" "$scratch/consumer/shared_host"
"$scratch/consumer/static_host"
export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig"
# shellcheck disable=SC2046
gcc "$here/consumer/main.c" $(pkg-config --cflags --libs zarv) -o "$scratch/pkgconfig_host"
LD_LIBRARY_PATH="$scratch/prefix/lib" "$scratch/pkgconfig_host"

# The installed command starts from its prefix without any library path, and
# its manual page and bash completion lie where man and bash look for them.
if [ "${2:-with-command}" = library-only ]; then exit 0; fi
test "$(env -u LD_LIBRARY_PATH "$scratch/prefix/bin/zarv" --version)" = "zarv $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
grep -q '^\.TH ZARV 1' "$scratch/prefix/share/man/man1/zarv.1"
grep -q '^complete .* zarv$' "$scratch/prefix/share/bash-completion/completions/zarv"
