#!/usr/bin/env bash
# How far past its bound a timed-out wait ends: mivora-call-timer against the fake
# gateway, first hanging after the request (read timeout), then stalled so that no
# connection completes (connect timeout). A measurement, not a test.
#   tools/call_timer/measure-deadlines.sh BIN_DIR GATEWAY_PORT [CALLS]
# BIN_DIR holds mivora-call-timer and the library of a build pointed at
# 127.0.0.1:GATEWAY_PORT (a Windows build runs under Wine); the fake gateway comes
# from build/native (FAKE_GATEWAY overrides it); its control port is GATEWAY_PORT + 50.
# The bounds are those of the build (MIVORA_CONNECT_TIMEOUT_MS, MIVORA_READ_TIMEOUT_MS).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "$1" && pwd)
port=$2
calls=${3:-5}
control=$((port + 50))
gateway=${FAKE_GATEWAY:-$root/build/native/bin/fake_gateway}
work=$(mktemp -d)
trap 'printf "QUIT\n" >/dev/tcp/127.0.0.1/$control 2>/dev/null || true; rm -rf "$work"' EXIT

printf '[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n' >"$work/Mivora.ini"
printf 'hang\n' >"$work/hang.script"
if [ -f "$bin/mivora-call-timer.exe" ]; then
  timer=("$root/scripts/wine-run.sh" "$bin/mivora-call-timer.exe")
else
  timer=("$bin/mivora-call-timer")
fi

"$gateway" --port "$port" --control-port "$control" --script "$work/hang.script" --lifetime 900 2>/dev/null &
for _ in $(seq 50); do (printf 'CLEAR\n' >/dev/tcp/127.0.0.1/$control) 2>/dev/null && break; sleep 0.1; done

echo "=== read timeout: the gateway takes the request and never answers"
(cd "$work" && "${timer[@]}" --calls "$calls" 1199998888 ola)
printf 'STALL\n' >/dev/tcp/127.0.0.1/$control
echo "=== connect timeout: the gateway's backlog is full and never accepted"
(cd "$work" && "${timer[@]}" --calls "$calls" 1199998888 ola)
