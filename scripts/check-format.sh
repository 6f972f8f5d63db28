#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what .clang-format makes of it; `make format` fixes them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! out=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  echo "Unformatted files (run 'make format'):"
  grep -o '^[^:]*\.\(cpp\|h\)' <<<"$out" | sort -u | sed 's/^/  /'
  exit 1
fi
