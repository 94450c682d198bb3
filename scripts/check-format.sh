#!/usr/bin/env bash
# Checks that every C and C++ file git tracks is laid out as .clang-format
# says; with --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
# One run of the formatter per batch of files, two at a time: starting it
# once per file took most of the check's time. Each violation it reports
# starts with the file's name.
report=$(printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P 2 "$format" --dry-run -Werror 2>&1 >/dev/null) || true
mapfile -t unformatted < <(grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u)
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "not formatted as .clang-format says (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
if [ -n "$report" ]; then
  # Anything else it said (a file it could not read) is a failure too.
  echo "$report" >&2
  exit 1
fi
