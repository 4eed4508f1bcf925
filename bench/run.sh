#!/usr/bin/env bash
# Builds and runs the benchmark of one complete SendSMS against its peers.
#  native: time per call of SendSMS, libcurl (fresh handle; reused handle with a new
#    connection per request), a bare socket client and the bare client that also
#    reads Mivora.ini (open, read, close), interleaved, with the per-repetition
#    ratios and their spread; then per call of each client: user-space
#    instructions (callgrind), heap allocations (counted in the bench program) and
#    system calls (strace -c of the calling thread).
#  wine: a 32-bit Windows host under Wine timing SendSMS through the real
#    Mivora.dll against raw Winsock (with and without the file read and bounds),
#    WinHTTP and WinINet in one process, interleaved, then 16 threads at once.
#    It runs twice: SendSMS with the raw clients alone (no one else holds Winsock
#    in the process), and SendSMS with every peer (WinHTTP and WinINet start
#    Winsock for themselves and keep it). Last, the wineserver requests per call of
#    each client, counted from the server's trace in a private prefix.
# Usage: bench/run.sh [--native-only | --wine-only] [Google Benchmark arguments]
#   MIVORA_BENCH_PORT   loopback port of the native side's gateway; the Wine side
#                       uses the next port (default 18400)
#   MIVORA_BENCH_CALLS  calls per client under callgrind and strace (default 500)
#   MIVORA_WINE_BENCH_ARGS  arguments for the Wine host (see bench/win/WineBenchMain.cpp)
#   WINEPREFIX          the Wine prefix (default that of scripts/wine-run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
native=1
wine=1
case "${1:-}" in
  --native-only) wine=0; shift ;;
  --wine-only) native=0; shift ;;
esac
# Google Benchmark, libcurl, valgrind and strace are needed by the benchmark only, not by the tests.
MIVORA_EXTRA_PACKAGES="libbenchmark-dev libcurl4-openssl-dev valgrind strace" scripts/setup.sh
port=${MIVORA_BENCH_PORT:-18400}
calls=${MIVORA_BENCH_CALLS:-500}
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
echo "machine: $(nproc) cores; $(uname -sr); load average $(cut -d' ' -f1-3 /proc/loadavg)"
# The native build gives the Wine side its gateway too.
cmake --preset bench -DMIVORA_GATEWAY_PORT="$port" >/dev/null
cmake --build --preset bench -j "$jobs" >/dev/null
bin=build/bench/bin
out=$(mktemp -d)
gateway_pid=
cleanup() {
  if [ -n "$gateway_pid" ]; then kill "$gateway_pid" 2>/dev/null || true; wait "$gateway_pid" 2>/dev/null || true; fi
  rm -rf "$out"
}
trap cleanup EXIT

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
  # Interleaved repetitions: the machine's speed drifts, and all the clients should see the same drift.
  "$bin/mivora_bench" --benchmark_min_time=0.3 --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true \
    "$@"
  echo
  echo "per call ($calls calls each): user-space instructions (callgrind, the client's own function inclusive),"
  echo "heap allocations, system calls of the calling thread (strace -c)"
  printf '  %-12s %12s %8s  %s\n' client instructions allocs "system calls"
  for client in sendsms:SendSMS curl:'bench::CurlGet*' curl-reused:'bench::CurlReusedGet*' raw:'bench::RawGet*' \
    raw-file:'bench::RawFileGet*'; do
    name=${client%%:*}
    valgrind --tool=callgrind --toggle-collect="${client#*:}" --callgrind-out-file="$out/$name" \
      "$bin/mivora_bench_calls" "$name" "$calls" >/dev/null 2>&1
    total=$(sed -n 's/^summary: //p' "$out/$name")
    allocs=$("$bin/mivora_bench_calls" "$name" "$calls" | sed -n 's/.*allocations per call //p')
    strace -c -o "$out/$name.strace" "$bin/mivora_bench_calls" "$name" "$calls" >/dev/null
    strace -c -o "$out/$name.strace0" "$bin/mivora_bench_calls" "$name" 0 >/dev/null
    printf '  %-12s %12d %8s  %s\n' "$name" $((total / calls)) "$allocs" \
      "$(syscalls_per_call "$out/$name.strace" "$out/$name.strace0" "$calls")"
  done
fi

if [ "$wine" = 1 ]; then
  echo
  echo "=== wine ($(wine --version))"
  wine_port=$((port + 1))
  cmake --preset bench-win32 -DMIVORA_GATEWAY_PORT="$wine_port" >/dev/null
  cmake --build --preset bench-win32 -j "$jobs" >/dev/null
  "$bin/mivora_bench_gateway" "$wine_port" 8 >"$out/gateway.log" 2>&1 &
  gateway_pid=$!
  for _ in $(seq 100); do grep -q listening "$out/gateway.log" && break; sleep 0.1; done
  grep -q listening "$out/gateway.log" || { cat "$out/gateway.log"; exit 1; }
  host=build/bench-win32/bin/mivora_wine_bench.exe
  # shellcheck disable=SC2086
  scripts/wine-run.sh "$host" --clients sendsms,raw,raw-file ${MIVORA_WINE_BENCH_ARGS:-}
  echo
  # shellcheck disable=SC2086
  scripts/wine-run.sh "$host" --clients sendsms,raw-file,winhttp,wininet --threads 0 ${MIVORA_WINE_BENCH_ARGS:-}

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
      wine "$host" --clients "$1" --reps 1 --calls "$2" --threads 0 >/dev/null 2>"$out/trace" </dev/null || true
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
