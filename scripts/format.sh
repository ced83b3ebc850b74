#!/usr/bin/env bash
# Formats the tracked C++ sources with the committed .clang-format; `--check` only reports the
# files that differ (status 1), as CI runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}" 2>/dev/null && exit 0
  echo "format: these files differ from .clang-format (bash scripts/format.sh formats them):"
  for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "  $f"
  done
  exit 1
fi
clang-format -i "${files[@]}"
