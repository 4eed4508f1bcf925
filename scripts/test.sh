#!/usr/bin/env bash
# Builds both targets and runs every test: the native suite and the real
# Mivora.dll under Wine. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
status=0
# native-asan: the native suite again under ASan/UBSan, plus bounded fuzzer runs.
for preset in native native-asan win32; do
  echo "=== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: tests"
  ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
