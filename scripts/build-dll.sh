#!/usr/bin/env bash
# Builds the shipped Mivora.dll: 32-bit Windows into build/release/bin, or with
# --win64 first, 64-bit Windows into build/release-win64/bin.
# Extra arguments go to CMake, e.g. -DMIVORA_GATEWAY_HOST=sms.example.com
set -euo pipefail
cd "$(dirname "$0")/.."
preset=release objdump=i686-w64-mingw32-objdump
if [ "${1:-}" = "--win64" ]; then
  shift
  preset=release-win64 objdump=x86_64-w64-mingw32-objdump
fi
scripts/setup.sh
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
$objdump -p "build/$preset/bin/Mivora.dll" | grep -E 'DLL Name|\] SendSMS' | sort -u
echo "Built $(pwd)/build/$preset/bin/Mivora.dll and its import library Mivora.lib"
