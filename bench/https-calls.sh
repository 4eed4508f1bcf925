#!/usr/bin/env bash
# HTTPS calls one after the other through mivora-call-timer against `openssl s_server`
# speaking TLS 1.3 (1.2 under Wine) without session tickets, the kind of server where
# a socket without TCP_NODELAY makes each call wait for the server's delayed ACK; for
# each count of calls, the wall time per call and the peak memory of the process (a
# growing peak over more calls is memory kept per call). A measurement, not a test.
#   bench/https-calls.sh BIN_DIR [CALLS...]      (default: 200 2000)
# BIN_DIR holds mivora-call-timer and the library of a native build, or
# mivora-call-timer.exe, Mivora.dll and trust_test_ca.exe of a Windows build (run
# under Wine in WINEPREFIX, or WINEPREFIX64 for a 64-bit build, whose trusted roots
# hold the test roots only while this runs).
#   MIVORA_BENCH_PORT   the server's loopback port (default 18450)
#   MIVORA_BENCH_CHAIN  the server's certificate chain, one of tests/tls/make-certs.sh
#                       (default valid), e.g. nc-pathological: the time of a refusal
#   MIVORA_BENCH_HOST   the host in SERVIDOR (default localhost; 127.0.1 for nc-*)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd)
shift
counts=("${@:-200}")
[ $# -gt 0 ] || counts=(200 2000)
port=${MIVORA_BENCH_PORT:-18450}
chain=${MIVORA_BENCH_CHAIN:-valid}
host=${MIVORA_BENCH_HOST:-localhost}
work=$(mktemp -d)
# A 64-bit build's programs (PE machine 0x8664) run in the 64-bit prefix (WINEPREFIX64).
wine=("$root/scripts/wine-run.sh")
if [ -f "$bin/mivora-call-timer.exe" ]; then
  pe=$(od -An -tu4 -j60 -N4 "$bin/mivora-call-timer.exe" | tr -d ' ')
  [ "$(od -An -tx2 -j$((pe + 4)) -N2 "$bin/mivora-call-timer.exe" | tr -d ' ')" != 8664 ] || wine+=(--win64)
fi
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  if [ -f "$bin/trust_test_ca.exe" ]; then
    (cd "$work/certs" && "${wine[@]}" "$bin/trust_test_ca.exe" remove ca.der root-*.der) || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
"$root/tests/tls/make-certs.sh" "$work/certs" 2>/dev/null
printf '[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n[CONEXAO]\r\nSERVIDOR=https://%s:%s\r\n' \
  "$host" "$port" >"$work/Mivora.ini"
# The leaf, and the certificates after it in the chain's file, for the server to send.
pem=$work/certs/$chain.pem
openssl x509 -in "$pem" -out "$work/leaf.pem"
awk '/BEGIN CERT/ { n++ } n > 1 && /BEGIN CERT/, /END CERT/' "$pem" >"$work/rest.pem"
chain_option=()
[ ! -s "$work/rest.pem" ] || chain_option=(-cert_chain "$work/rest.pem")
# Wine's Schannel has no TLS 1.3: TLS 1.2 there, without tickets either. Security level 0:
# the server serves weak keys too (rsa-pss-1024); refusing them is the client's job.
protocol=-tls1_3
[ ! -f "$bin/mivora-call-timer.exe" ] || protocol=-tls1_2
openssl s_server -quiet -accept "$port" -cert "$work/leaf.pem" -key "$pem" "${chain_option[@]}" -num_tickets 0 -no_ticket "$protocol" -www \
  -cipher DEFAULT:@SECLEVEL=0 -ciphersuites TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256 \
  </dev/null >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do (: >/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done
if [ -f "$bin/mivora-call-timer.exe" ]; then
  (cd "$work/certs" && "${wine[@]}" "$bin/trust_test_ca.exe" add ca.der root-*.der)
  timer=("${wine[@]}" "$bin/mivora-call-timer.exe")
else
  timer=(env SSL_CERT_FILE="$work/certs/ca.pem" "$bin/mivora-call-timer")
fi
echo "server: openssl s_server $protocol -num_tickets 0 -no_ticket on 127.0.0.1:$port with $chain.pem, for $host; load average $(cut -d' ' -f1-3 /proc/loadavg)"
for calls in "${counts[@]}"; do
  echo "--- $calls calls"
  # The outcome is the server's status page: its first words are enough.
  (cd "$work" && "${timer[@]}" --calls "$calls" 1198765432 "oi") | cut -c1-100
done
