#!/usr/bin/env bash
# Builds the shipped Mivora.dll: 32-bit Windows into build/release/bin, or with
# --win64 first, 64-bit Windows into build/release-win64/bin.
# With more arguments, they go to CMake and the build goes to build/custom (or
# build/custom-win64) instead, so the shipped DLL is never overwritten by one with
# other settings, e.g.
#   scripts/build-dll.sh -DMIVORA_GATEWAY_HOST=sms.example.com
# (A shipped DLL is pointed elsewhere at run time by [CONEXAO] in Mivora.ini.)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=release objdump=i686-w64-mingw32-objdump
if [ "${1:-}" = "--win64" ]; then
  shift
  preset=release-win64 objdump=x86_64-w64-mingw32-objdump
fi
scripts/setup.sh
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
if [ $# -gt 0 ]; then
  dir=build/custom${preset#release}
  rm -f "$dir/CMakeCache.txt"  # only the settings given now
  cmake --preset "$preset" -B "$dir" "$@" >/dev/null
else
  dir=build/$preset
  cmake --preset "$preset" >/dev/null
fi
cmake --build "$dir" -j "$jobs"
$objdump -p "$dir/bin/Mivora.dll" | grep -E 'DLL Name|\] SendSMS' | sort -u
echo "Built $(pwd)/$dir/bin/Mivora.dll ($(stat -c %s "$dir/bin/Mivora.dll") bytes) and its import library Mivora.lib"
