#!/usr/bin/env bash
# Builds the shipped Mivora.dll (32-bit Windows) into build/release/bin.
# Extra arguments go to CMake, e.g. -DMIVORA_GATEWAY_HOST=sms.example.com
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release "$@" >/dev/null
cmake --build --preset release -j "$(nproc)"
i686-w64-mingw32-objdump -p build/release/bin/Mivora.dll | grep -E 'DLL Name|\] SendSMS' | sort -u
echo "Built $(pwd)/build/release/bin/Mivora.dll and its import library Mivora.lib"
