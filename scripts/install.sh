#!/usr/bin/env bash
# Builds and installs zarv under PREFIX (default ~/.local): the shared and
# static library, the public header, the CMake and pkg-config files, the zarv
# command, and the Python package where that prefix's Python finds it.
#   scripts/install.sh [PREFIX]
# PYTHON names the interpreter to install for (default python3).
# ZARV_BUILD_DIR installs an existing build instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-$HOME/.local}
python=${PYTHON:-python3}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

build=${ZARV_BUILD_DIR:-}
if [ -z "$build" ]; then
  scripts/install-deps.sh build
  scripts/build.sh release --product >&2
  build=build/release
fi
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
libdir="$prefix/${libdir:-lib}"

# The package goes to the interpreter's own folder inside the prefix: its user
# site for ~/.local, a folder of its search path below PREFIX otherwise (such
# as Debian's /usr/local/lib/python3.X/dist-packages), else the standard one.
site=$("$python" - "$prefix" <<'EOF'
import os, site, sys, sysconfig
prefix = os.path.realpath(sys.argv[1])
if site.ENABLE_USER_SITE is not False and os.path.realpath(site.getuserbase()) == prefix:
    print(site.getusersitepackages())
    sys.exit()
for entry in sys.path:
    if entry and os.path.realpath(entry).startswith(prefix + os.sep) and "-packages" in entry:
        print(entry)
        sys.exit()
print(sysconfig.get_path("purelib", "posix_prefix", vars={"base": prefix, "platbase": prefix}))
EOF
)
rm -rf "$site/zarv"
mkdir -p "$site/zarv"
cp python/zarv/*.py python/zarv/py.typed "$site/zarv/"
# The package loads the library beside it first: link the installed one.
# A relative link to the versioned name keeps working after an upgrade.
ln -sf "$(realpath -s --relative-to="$site/zarv" "$libdir/libzarv.so.0")" "$site/zarv/libzarv.so.0"

echo "installed zarv $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt") into $prefix"
echo "  command:        $prefix/bin/zarv"
echo "  library:        $libdir/libzarv.so.0"
echo "  Python package: $site/zarv"
if ! (cd / && env -u PYTHONPATH -u ZARV_LIBRARY "$python" -c 'import zarv' 2>/dev/null); then
  echo "  $python does not search $site: add it to PYTHONPATH"
fi
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "  $prefix/bin is not on PATH" ;;
esac
