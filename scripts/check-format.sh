#!/usr/bin/env bash
# Fails when a C or C++ source differs from what clang-format makes of it with the
# project's .clang-format. `scripts/check-format.sh --fix` rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2; exit 1; }
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
# One clang-format for all of them (a process per file takes longer than the
# formatting); only when it fails, one per file to name them.
bad=()
if ! clang-format --dry-run --Werror "${sources[@]}" >/dev/null 2>&1; then
  for f in "${sources[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  [ ${#bad[@]} -gt 0 ] || bad=("(clang-format failed on the whole set; run it by hand)")
fi
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: not formatted (run scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#sources[@]} sources formatted"
