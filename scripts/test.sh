#!/usr/bin/env bash
# Builds both targets and runs every test: the native suite and the real
# Mivora.dll under Wine. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

echo "=== formatting"
scripts/check-format.sh

jobs=$(nproc)
# The test builds talk to a fake gateway on loopback. MIVORA_TEST_PORT picks the
# ports (native: the port, win32: the port + 1, native-asan: the port + 2), so
# checkouts that test at the same time each use their own.
test_port=$((${MIVORA_TEST_PORT:-18080}))
declare -A gateway_port=([native]=$test_port [win32]=$((test_port + 1)) [native-asan]=$((test_port + 2)))
status=0
# native-asan: the native suite again under ASan/UBSan, plus bounded fuzzer runs.
for preset in native native-asan win32; do
  echo "=== $preset: build (fake gateway port ${gateway_port[$preset]})"
  cmake --preset "$preset" -DMIVORA_GATEWAY_PORT="${gateway_port[$preset]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: tests"
  ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
