#!/usr/bin/env bash
# Sets up, checks the layout of the code, checks that the library builds
# alone, builds without a warning and runs every test twice: a g++ release
# build and a clang AddressSanitizer + UndefinedBehaviorSanitizer build; then
# the threaded export host under ThreadSanitizer and each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
echo "== layout (.clang-format)"
if ! scripts/check-format.sh; then
  status=1
fi
echo "== the library alone configures and builds (no command, no tests)"
if ! scripts/build.sh library -DZARV_WERROR=ON; then
  echo "the library-only build failed" >&2
  status=1
fi
for flavour in release asan; do
  echo "== $flavour build (warnings are errors)"
  scripts/build.sh "$flavour" -DZARV_WERROR=ON
  echo "== $flavour tests"
  if ! ctest --test-dir "build/$flavour" --output-on-failure -j "$(nproc)"; then
    status=1
  fi
done
echo "== thread sanitizer: every export from several threads at once"
scripts/build.sh tsan -DZARV_WERROR=ON
# Without address randomisation: clang 14's ThreadSanitizer cannot map its
# shadow memory beside a heavily randomised layout on newer kernels.
if ! TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
     setarch "$(uname -m)" -R build/tsan/tests/threads/zarv-threaded-exports 4 2; then
  status=1
fi
echo "== fuzz targets (sanitizer build)"
# A smoke run: long enough to get past every seed and explore a little
# (each target's corpus is also replayed by the suites above). Longer runs
# are made by hand: scripts/fuzz.sh build/asan 600 TARGET.
if ! scripts/fuzz.sh build/asan "${ZARV_FUZZ_SECONDS:-10}"; then
  status=1
fi
exit $status
