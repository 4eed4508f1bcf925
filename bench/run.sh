#!/usr/bin/env bash
# Builds the benchmark (optimised, gateway on 127.0.0.1) and runs it: time per call
# of SendSMS, libcurl and a bare socket client, the ratios, then instructions per
# call of each under callgrind. Extra arguments go to Google Benchmark.
#   MIVORA_BENCH_PORT   loopback port of the benchmark's gateway (default 18400)
#   MIVORA_BENCH_CALLS  calls per client under callgrind (default 500)
set -euo pipefail
cd "$(dirname "$0")/.."
# Google Benchmark and libcurl are needed by the benchmark only, not by the tests.
MIVORA_EXTRA_PACKAGES="libbenchmark-dev libcurl4-openssl-dev valgrind" scripts/setup.sh
port=${MIVORA_BENCH_PORT:-18400}
calls=${MIVORA_BENCH_CALLS:-500}
cmake --preset bench -DMIVORA_GATEWAY_PORT="$port" >/dev/null
cmake --build --preset bench >/dev/null
bin=build/bench/bin

# Interleaved repetitions: the machine's speed drifts, and all three should see the same drift.
"$bin/mivora_bench" --benchmark_min_time=0.5 --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true "$@"

echo
echo "instructions per call (callgrind, user space, the client's own function inclusive; $calls calls)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for client in sendsms:SendSMS libcurl:'bench::CurlGet*' raw:'bench::RawGet*'; do
  name=${client%%:*}
  valgrind --tool=callgrind --toggle-collect="${client#*:}" --callgrind-out-file="$out/$name" \
    "$bin/mivora_bench_calls" "$name" "$calls" >/dev/null 2>&1
  total=$(sed -n 's/^summary: //p' "$out/$name")
  printf '  %-8s %10d\n' "$name" $((total / calls))
done
