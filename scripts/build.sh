#!/usr/bin/env bash
# Configures and builds one flavour into build/<flavour>:
#   release  g++, optimised (the default)
#   asan     clang 14 with AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan     clang 14 with ThreadSanitizer, the threaded export host only
#   library  g++, unoptimised, the library alone: no command, no tests
# Usage: scripts/build.sh [FLAVOUR] [--product | --target NAME]... [CMAKE_ARGS...]
#   --product      builds only what a user runs: the shared and static
#                  library, the zarv command and the sample writer
#   --target NAME  builds NAME only (repeatable)
# Other arguments go to CMake's configure step. ccache is used when present.
# ZARV_JOBS sets how many compilers run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
shift || true
jobs=${ZARV_JOBS:-$(nproc)}

targets=()
configure_args=()
product=0
while [ $# -gt 0 ]; do
  case "$1" in
    --product)
      # A user's build: no test suites, so their packages need not be there.
      targets+=(zarv zarv_static_archive zarv-cli zarv-samples)
      product=1
      ;;
    --target)
      targets+=("$2")
      shift
      ;;
    *) configure_args+=("$1") ;;
  esac
  shift
done
if command -v ccache >/dev/null; then
  configure_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

case "$flavour" in
  release)
    configure=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
    ;;
  asan)
    configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
      -DZARV_SANITIZE=ON -DZARV_BUILD_FUZZ=ON)
    ;;
  tsan)
    # ThreadSanitizer: only the host that calls every export from several
    # threads at once (tests/threads), and what it links.
    configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
      -DZARV_TSAN=ON)
    [ ${#targets[@]} -ne 0 ] || targets=(zarv-threaded-exports)
    ;;
  library)
    # Proves the library configures and links on its own. Each library target
    # is one batch here, so a private name repeated anywhere in a target is
    # found, whatever batches the other flavours happen to form. Neither
    # optimised nor with debug information: only building is checked.
    configure=(-DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
      -DZARV_BUILD_TOOLS=OFF -DZARV_BUILD_TESTS=OFF -DCMAKE_UNITY_BUILD_BATCH_SIZE=0)
    ;;
  *)
    echo "unknown flavour: $flavour (release, asan, tsan or library)" >&2
    exit 2
    ;;
esac

if [ "$flavour" = release ] || [ "$flavour" = asan ]; then
  tests=ON
  [ "$product" = 1 ] && tests=OFF
  configure_args=(-DZARV_BUILD_TESTS=$tests "${configure_args[@]}")
fi
cmake -S . -B "build/$flavour" -G Ninja "${configure[@]}" "${configure_args[@]}" >/dev/null
target_args=()
for target in "${targets[@]}"; do target_args+=(--target "$target"); done
cmake --build "build/$flavour" -j "$jobs" "${target_args[@]}"
