#!/usr/bin/env bash
# Builds the shipped Mivora.dll (32-bit Windows) into build/release/bin.
# With arguments, they go to CMake and the build goes to build/custom instead, so
# the shipped DLL is never overwritten by one with other settings, e.g.
#   scripts/build-dll.sh -DMIVORA_GATEWAY_HOST=sms.example.com
# (A shipped DLL is pointed elsewhere at run time by [CONEXAO] in Mivora.ini.)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
if [ $# -gt 0 ]; then
  dir=build/custom
  rm -f "$dir/CMakeCache.txt"  # only the settings given now
  cmake --preset release -B "$dir" "$@" >/dev/null
else
  dir=build/release
  cmake --preset release >/dev/null
fi
cmake --build "$dir" -j "$jobs"
i686-w64-mingw32-objdump -p "$dir/bin/Mivora.dll" | grep -E 'DLL Name|\] SendSMS' | sort -u
echo "Built $(pwd)/$dir/bin/Mivora.dll ($(stat -c %s "$dir/bin/Mivora.dll") bytes) and its import library Mivora.lib"
