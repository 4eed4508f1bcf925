#!/usr/bin/env bash
# Builds every target and runs every test: the native suite and the real 32-bit
# and 64-bit Mivora.dll under Wine. Exits non-zero on any failure. MIVORA_JOBS
# bounds the build and test jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

echo "=== formatting"
scripts/check-format.sh
echo "=== generated files"
scripts/check-generated.sh

jobs=${MIVORA_JOBS:-$(nproc)}
# The test builds talk to fake gateways on loopback. Each test preset has its port
# in CMakePresets.json (native the lowest); MIVORA_TEST_PORT moves them all, so
# checkouts that test at the same time each use their own (their builds give out
# the ports just above, tests/CMakeLists.txt).
preset_port() { cmake --preset "$1" -N | sed -n 's/^ *MIVORA_GATEWAY_PORT="\([0-9]*\)"$/\1/p'; }
lowest=$(preset_port native)
test_port=$((${MIVORA_TEST_PORT:-$lowest}))
status=0
# native-asan: the native suite again under ASan/UBSan, plus bounded fuzzer runs.
# win32 and win64: the two DLLs under Wine, each in a prefix of its bitness.
for preset in native native-asan win32 win64; do
  port=$((test_port + $(preset_port "$preset") - lowest))
  echo "=== $preset: build (fake gateway port $port)"
  cmake --preset "$preset" -DMIVORA_GATEWAY_PORT="$port" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: tests"
  ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
