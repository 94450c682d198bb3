#!/usr/bin/env bash
# Start-up cost of the zarv command beside jq's, as CPU time per run
# (perf stat's task-clock, which the machine's other load barely moves).
# Each command must succeed and print what it should, or the figure is not
# printed and the script fails.
# Usage: bench/startup.sh [ZARV] [RUNS]
set -euo pipefail
zarv=${1:-build/release/tools/zarv}
runs=${2:-300}

command -v perf >/dev/null || { echo "perf is needed (apt-get install linux-perf)" >&2; exit 2; }
command -v jq >/dev/null || { echo "jq is the anchor (apt-get install jq)" >&2; exit 2; }

# Proves the command runs before it is timed.
check() {
  local expected=$1
  shift
  "$@" 2>/dev/null | grep -q -- "$expected" || { echo "not as expected: $*" >&2; exit 1; }
}
check '^jq-' jq --version
check '^zarv ' "$zarv" --version
check 'Usage: zarv info' "$zarv" info --help
check 'Usage: zarv dungeon' "$zarv" -q dungeon --help
check 'Subcommands:' "$zarv" --help

cpu_ms() {
  perf stat -x, -e task-clock -r "$runs" "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ {print $1}'
}

anchor=$(cpu_ms jq --version)
printf '%-28s %8.2f ms  1.00x\n' "jq --version" "$anchor"
for line in "--version" "info --help" "dungeon --help" "--help"; do
  # shellcheck disable=SC2086 # the line is split into its arguments on purpose
  ms=$(cpu_ms "$zarv" $line)
  awk -v name="zarv $line" -v ms="$ms" -v anchor="$anchor" 'BEGIN {printf "%-28s %8.2f ms  %.2fx\n", name, ms, ms / anchor}'
done

# Floors: programs that do nothing but print, linked as the command is and
# more lightly, to show what loading the shared libraries alone costs.
floors=$(mktemp -d)
trap 'rm -rf "$floors"' EXIT
printf '#include <cstdio>\nint main() { std::puts("hello"); }\n' >"$floors/hello.cpp"
build_floor() {
  local name=$1
  shift
  g++ -O2 -o "$floors/$name" "$floors/hello.cpp" "$@"
  check '^hello' "$floors/$name"
}
build_floor same-libraries -Wl,--no-as-needed -lsimdjson -lspng -lopenmpt -lfmt -lstdc++
build_floor no-module-player -Wl,--no-as-needed -lsimdjson -lspng -lfmt -lstdc++
build_floor cxx-runtime -Wl,--no-as-needed -lstdc++
build_floor static-runtime -static-libstdc++ -static-libgcc
for name in same-libraries no-module-player cxx-runtime static-runtime; do
  ms=$(cpu_ms "$floors/$name")
  awk -v name="floor: $name" -v ms="$ms" -v anchor="$anchor" 'BEGIN {printf "%-28s %8.2f ms  %.2fx\n", name, ms, ms / anchor}'
done
