#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build for a while each.
# Usage: scripts/fuzz.sh [BUILD_DIR] [SECONDS] [TARGET...]   (default: all)
# Each target starts from its committed seeds (fuzz/corpus/NAME/) and from
# what earlier runs found (fuzz/findings/corpus/NAME/: git-ignored, kept
# between runs, set elsewhere with ZARV_FUZZ_FINDINGS); new inputs are
# added there, and a crashing input is kept in fuzz/findings/crashes/NAME/.
# Inputs may be as large as the target's MAX_LEN (fuzz/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}
seconds=${2:-20}
shift $(($# < 2 ? $# : 2))
findings=${ZARV_FUZZ_FINDINGS:-fuzz/findings}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$binary")"); done
fi
# Targets run side by side, one per core (ZARV_FUZZ_JOBS overrides); each
# leaves its verdict in a file, and the verdicts are printed in order.
jobs=${ZARV_FUZZ_JOBS:-$(nproc)}
run_one() {
  local name=$1
  local max_len
  max_len=$(cat "$build/fuzz/$name.max_len")
  mkdir -p "$findings/corpus/$name" "$findings/crashes/$name"
  local log="$logs/$name.log"
  if "$build/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len="$max_len" \
       -print_final_stats=1 -artifact_prefix="$findings/crashes/$name/" \
       "$findings/corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' "$log" | tail -1 || true)
    echo "fuzz $name: ok (${seconds}s; $coverage)" >"$logs/$name.verdict"
  else
    echo "fuzz $name: FAILED (input kept in $findings/crashes/$name/)" >"$logs/$name.verdict"
  fi
}
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
for name in "${targets[@]}"; do
  if [ -f "$logs/$name.verdict" ]; then cat "$logs/$name.verdict"; else echo "fuzz $name: FAILED (no verdict)"; fi
  if ! grep -q ': ok (' "$logs/$name.verdict" 2>/dev/null; then
    tail -40 "$logs/$name.log" 2>/dev/null || true
    status=1
  fi
done
exit $status
