#!/usr/bin/env bash
# Builds and runs the benchmark of one complete SendSMS against its floor and its peers.
#  native: time per call of SendSMS against the floor (a bare socket client that
#    reads Mivora.ini on every call and bounds its connect and receive waits with
#    poll, as the library does), the bare blocking client without the file, and
#    libcurl with a reused handle (a new connection per request). Each peer runs in
#    adjacent pairs with SendSMS, A then B, the order alternating per repetition,
#    and the ratio is taken per pair. Then per call of each client: user-space
#    instructions (callgrind), heap allocations (counted in the bench program) and
#    system calls (strace -c).
#  wine: a 32-bit Windows host under Wine, paired the same way: SendSMS through
#    the real Mivora.dll against the Winsock floor (the file read and the library's
#    own bounded socket calls, no more), raw blocking Winsock, WinHTTP and WinINet
#    in one process, then 16 threads at once. It runs twice: SendSMS with the raw
#    clients alone (no one else holds Winsock in the process), and SendSMS with
#    every peer (WinHTTP and WinINet start Winsock for themselves and keep it).
#    Last, the wineserver requests per call of each client, counted from the
#    server's trace in a private prefix.
# The gateway is always a process of its own (bench/native/GatewayMain.cpp).
# Usage: bench/run.sh [--native-only | --wine-only] [--pin CPU]
#   --pin CPU           client, gateway and wineserver all on that one CPU (taskset):
#                       the only set-up that resolves a few per cent on a shared
#                       machine. It restarts the Wine prefix's wineserver on the CPU.
#   MIVORA_BENCH_PORT   loopback port of the native side's gateway; the Wine side
#                       uses the next port (default 18400)
#   MIVORA_BENCH_CALLS  calls per client under callgrind and strace (default 500)
#   MIVORA_NATIVE_BENCH_ARGS  arguments for the native program (--reps N --calls N)
#   MIVORA_WINE_BENCH_ARGS    arguments for the Wine host (see bench/win/WineBenchMain.cpp)
#   WINEPREFIX          the Wine prefix (default that of scripts/wine-run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
native=1
wine=1
pin=
while [ $# -gt 0 ]; do
  case "$1" in
    --native-only) wine=0 ;;
    --wine-only) native=0 ;;
    --pin)
      pin=${2:-}
      [[ "$pin" =~ ^[0-9]+$ ]] || { echo "--pin needs a CPU number" >&2; exit 2; }
      shift ;;
    *) echo "usage: bench/run.sh [--native-only | --wine-only] [--pin CPU]" >&2; exit 2 ;;
  esac
  shift
done
# Every program of the run starts through this: on the pinned CPU, or as it is.
run=(env)
if [ -n "$pin" ]; then run=(taskset -c "$pin"); fi
# libcurl, valgrind and strace are needed by the benchmark only, not by the tests.
MIVORA_EXTRA_PACKAGES="libcurl4-openssl-dev valgrind strace" scripts/setup.sh
port=${MIVORA_BENCH_PORT:-18400}
calls=${MIVORA_BENCH_CALLS:-500}
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); $(uname -sr);" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "$pin" ]; then
  echo "set-up: client, gateway and wineserver pinned to CPU $pin (taskset)"
else
  echo "set-up: not pinned (client, gateway and wineserver wherever the scheduler puts them)"
fi
# The native build gives the Wine side its gateway too.
cmake --preset bench -DMIVORA_GATEWAY_PORT="$port" >/dev/null
cmake --build --preset bench -j "$jobs" >/dev/null
bin=build/bench/bin
out=$(mktemp -d)
gateway_pid=
pinned_prefix=
stop_gateway() {
  if [ -n "$gateway_pid" ]; then kill "$gateway_pid" 2>/dev/null || true; wait "$gateway_pid" 2>/dev/null || true; fi
  gateway_pid=
}
cleanup() {
  stop_gateway
  if [ -n "$pinned_prefix" ]; then WINEPREFIX=$pinned_prefix wineserver -k 2>/dev/null || true; fi
  rm -rf "$out"
}
trap cleanup EXIT

# The gateway as a process of its own: start_gateway PORT THREADS.
start_gateway() {
  "${run[@]}" "$bin/mivora_bench_gateway" "$1" "$2" >"$out/gateway.log" 2>&1 &
  gateway_pid=$!
  for _ in $(seq 100); do grep -q listening "$out/gateway.log" && return 0; sleep 0.1; done
  cat "$out/gateway.log"
  exit 1
}

# Calls per call of one client from strace -c tables of N calls and of none.
syscalls_per_call() {
  awk -v n="$3" '
    FNR == 1 { file++ }
    /^-/ || /^%/ || $NF == "total" || NF < 4 { next }
    { count[$NF] += (file == 1 ? $4 : -$4) }
    END {
      total = 0; list = ""
      for (name in count) {
        if (count[name] <= 0) continue
        total += count[name]
        if (count[name] / n >= 0.05) list = list sprintf(" %s %g", name, int(count[name] * 10 / n + 0.5) / 10)
      }
      printf "%.1f  (%s )\n", total / n, list
    }' "$1" "$2"
}

if [ "$native" = 1 ]; then
  echo "=== native"
  start_gateway "$port" 1
  # shellcheck disable=SC2086
  "${run[@]}" "$bin/mivora_bench" ${MIVORA_NATIVE_BENCH_ARGS:-}
  echo
  echo "per call ($calls calls each): user-space instructions (callgrind, the client's own function inclusive),"
  echo "heap allocations, system calls (strace -c)"
  printf '  %-12s %12s %8s  %s\n' client instructions allocs "system calls"
  for client in sendsms:SendSMS raw-file:'bench::RawFileGet*' raw:'bench::RawGet*' \
    curl-reused:'bench::CurlReusedGet*'; do
    name=${client%%:*}
    "${run[@]}" valgrind --tool=callgrind --toggle-collect="${client#*:}" --callgrind-out-file="$out/$name" \
      "$bin/mivora_bench_calls" "$name" "$calls" >/dev/null 2>&1
    total=$(sed -n 's/^summary: //p' "$out/$name")
    allocs=$("${run[@]}" "$bin/mivora_bench_calls" "$name" "$calls" | sed -n 's/.*allocations per call //p')
    "${run[@]}" strace -c -o "$out/$name.strace" "$bin/mivora_bench_calls" "$name" "$calls" >/dev/null
    "${run[@]}" strace -c -o "$out/$name.strace0" "$bin/mivora_bench_calls" "$name" 0 >/dev/null
    printf '  %-12s %12d %8s  %s\n' "$name" $((total / calls)) "$allocs" \
      "$(syscalls_per_call "$out/$name.strace" "$out/$name.strace0" "$calls")"
  done
  stop_gateway
fi

if [ "$wine" = 1 ]; then
  echo
  echo "=== wine ($(wine --version))"
  wine_port=$((port + 1))
  cmake --preset bench-win32 -DMIVORA_GATEWAY_PORT="$wine_port" >/dev/null
  cmake --build --preset bench-win32 -j "$jobs" >/dev/null
  start_gateway "$wine_port" 8
  if [ -n "$pin" ]; then
    # One wineserver serves every Wine process of a prefix: started afresh on the
    # pinned CPU (and kept, -p, for both runs) so that it takes its turns there too.
    pinned_prefix=$(scripts/wine-run.sh --print-prefix)
    WINEPREFIX=$pinned_prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$pinned_prefix wineserver -w 2>/dev/null || true
    WINEPREFIX=$pinned_prefix "${run[@]}" wineserver -p
  fi
  host=build/bench-win32/bin/mivora_wine_bench.exe
  # shellcheck disable=SC2086
  "${run[@]}" scripts/wine-run.sh "$host" --clients sendsms,raw-file,raw ${MIVORA_WINE_BENCH_ARGS:-}
  echo
  # shellcheck disable=SC2086
  "${run[@]}" scripts/wine-run.sh "$host" --clients sendsms,raw-file,winhttp,wininet --threads 0 \
    ${MIVORA_WINE_BENCH_ARGS:-}

  # Every wineserver request is a round trip to another process, the main cost of a call
  # under Wine. A private prefix, whose server is started for each run with its trace on
  # (the trace is the server's), counts them: runs of 20 and of 220 calls, the difference
  # per call, so the start and end of the process cancel out (and the prefix's own
  # services, which make a few requests now and then, weigh little).
  echo
  echo "wineserver requests per call (WINEDEBUG=+server; 220 calls less 20, per call):"
  count_prefix=$out/wine-count
  WINEPREFIX=$count_prefix scripts/wine-run.sh cmd /c exit >/dev/null 2>&1 || true
  requests() {
    WINEPREFIX=$count_prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$count_prefix wineserver -w 2>/dev/null || true
    WINEPREFIX=$count_prefix WINEDEBUG=+server WINEDLLOVERRIDES=mscoree,mshtml= \
      "${run[@]}" wine "$host" --clients "$1" --reps 1 --calls "$2" --threads 0 >/dev/null 2>"$out/trace" </dev/null || true
    WINEPREFIX=$count_prefix wineserver -w 2>/dev/null || true
    # Requests only: a reply line reads "name() = status".
    grep -aE '^[0-9a-f]+: [a-z_]+\(' "$out/trace" | grep -acvE '^[0-9a-f]+: [a-z_]+\(\) = '
  }
  # A first run finishes setting up the new prefix; its count is not used.
  requests raw 1 >/dev/null
  for client in sendsms raw raw-file winhttp wininet; do
    few=$(requests "$client" 20)
    many=$(requests "$client" 220)
    awk -v name="$client" -v many="$many" -v few="$few" 'BEGIN { printf "  %-10s %6.1f\n", name, (many - few) / 200 }'
  done
  WINEPREFIX=$count_prefix wineserver -k 2>/dev/null || true
fi
