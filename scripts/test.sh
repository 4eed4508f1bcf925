#!/usr/bin/env bash
# Builds every target and runs every test: the native suite and the real 32-bit
# and 64-bit Mivora.dll under Wine. Exits non-zero on any failure. MIVORA_JOBS
# bounds the build and test jobs (default: the number of processors).
#   scripts/test.sh                  every leg (what CI runs)
#   scripts/test.sh native win32     only the named legs, the checks before them too
set -euo pipefail
cd "$(dirname "$0")/.."
all_presets=(native native-asan win32 win64)
for wanted in "$@"; do
  [[ " ${all_presets[*]} " == *" $wanted "* ]] || {
    echo "test.sh: no leg '$wanted' (legs: ${all_presets[*]})" >&2
    exit 2
  }
done
# A leg runs when no leg is named or when it is one of those named.
chosen() { [ $# -eq 1 ] || [[ " ${*:2} " == *" $1 "* ]]; }
scripts/setup.sh

echo "=== formatting and names"
scripts/check-format.sh
scripts/check-names.sh
echo "=== generated files"
scripts/check-generated.sh

jobs=${MIVORA_JOBS:-$(nproc)}
# The test builds talk to fake gateways on loopback, on free ports of their own but
# for the tests of the built-in endpoint. Each test preset has that port in
# CMakePresets.json (native the lowest); MIVORA_TEST_PORT moves them all, so
# checkouts that test at the same time each use their own.
preset_port() { cmake --preset "$1" -N | sed -n 's/^ *MIVORA_GATEWAY_PORT="\([0-9]*\)"$/\1/p'; }
lowest=$(preset_port native)
test_port=$((${MIVORA_TEST_PORT:-$lowest}))
status=0
# Reported in this order; built in the other: the Windows trees first, because their
# Wine suites take longest and mostly wait (on wineserver and loopback, not on the
# processor), so they start early and the native trees build beside them; the
# native suite, the shortest, last.
presets=() build_order=()
for preset in "${all_presets[@]}"; do
  if chosen "$preset" "$@"; then presets+=("$preset"); fi
done
for preset in win32 win64 native-asan native; do
  if chosen "$preset" "$@"; then build_order+=("$preset"); fi
done
# Each tree's tests run while the next tree builds. Each suite's output goes to a
# log, printed in order once all have ended.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
declare -A tests_pid=()
# native-asan: the native suite again under ASan/UBSan, plus bounded fuzzer runs.
# win32 and win64: the two DLLs under Wine, each in a prefix of its bitness.
for preset in "${build_order[@]}"; do
  port=$((test_port + $(preset_port "$preset") - lowest))
  # A Wine test spends its time waiting, so a Wine suite runs more tests side by
  # side than there are jobs; the tests that share the built-in port or the Wine prefix's
  # trust store take turns by their ctest locks whatever the number.
  test_jobs=$jobs
  [[ $preset != win* ]] || test_jobs=$((jobs * 3))
  echo "=== $preset: build (fake gateway port $port)"
  if cmake --preset "$preset" -DMIVORA_GATEWAY_PORT="$port" >/dev/null && cmake --build --preset "$preset" -j "$jobs"
  then
    echo "=== $preset: tests started"
    ctest --preset "$preset" -j "$test_jobs" >"$logs/$preset" 2>&1 &
    tests_pid[$preset]=$!
  else
    echo "=== $preset: build FAILED, no tests"
    status=1
  fi
done
for preset in "${presets[@]}"; do
  [ -n "${tests_pid[$preset]:-}" ] || continue
  result=passed
  wait "${tests_pid[$preset]}" || { result=FAILED; status=1; }
  echo "=== $preset: tests $result"
  cat "$logs/$preset"
done
exit $status
