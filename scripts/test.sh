#!/usr/bin/env bash
# Builds every target and runs every test: the native suite and the real 32-bit
# and 64-bit Mivora.dll under Wine. Exits non-zero on any failure. MIVORA_JOBS
# bounds the build and test jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

echo "=== formatting and names"
scripts/check-format.sh
scripts/check-names.sh

jobs=${MIVORA_JOBS:-$(nproc)}
# The test builds talk to a fake gateway on loopback. MIVORA_TEST_PORT picks the
# ports (native: the port, win32: the port + 1, native-asan: the port + 2, win64:
# the port + 3), so checkouts that test at the same time each use their own.
test_port=$((${MIVORA_TEST_PORT:-18080}))
declare -A gateway_port=([native]=$test_port [win32]=$((test_port + 1)) [native-asan]=$((test_port + 2))
                         [win64]=$((test_port + 3)))
status=0
# native-asan: the native suite again under ASan/UBSan, plus bounded fuzzer runs.
# win32 and win64: the two DLLs under Wine, each in a prefix of its bitness.
for preset in native native-asan win32 win64; do
  echo "=== $preset: build (fake gateway port ${gateway_port[$preset]})"
  cmake --preset "$preset" -DMIVORA_GATEWAY_PORT="${gateway_port[$preset]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: tests"
  ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
