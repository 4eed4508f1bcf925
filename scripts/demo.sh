#!/usr/bin/env bash
# Tries Mivora.dll in one command, offline: builds the DLL pointed at the gateway
# simulator on 127.0.0.1, starts the simulator, and sends one SMS through the real
# DLL under Wine with sendsms.exe from a fresh working folder holding a sample
# Mivora.ini. Shows what the simulator received and the outcome; the simulator
# stops by itself once sendsms.exe has finished.
#   bash scripts/demo.sh [--port N] [NUMBER [MESSAGE]]
# --port N (or MIVORA_DEMO_PORT=N): the port of 127.0.0.1 the DLL is built for and
# the simulator listens on (default 18090), so that several demos can run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
port=${MIVORA_DEMO_PORT:-18090}
if [ "${1:-}" = "--port" ]; then
  [ $# -ge 2 ] || { echo "demo.sh: --port needs a port number" >&2; exit 2; }
  port=$2
  shift 2
fi
if ! [[ $port =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "demo.sh: the port must be a number from 1 to 65535, not '$port'" >&2
  exit 2
fi
number=${1:-1199998888}
message=${2:-"Olá! Primeiro SMS pelo Mivora.dll."}
jobs=$(nproc)

scripts/setup.sh

echo "=== Building Mivora.dll and sendsms.exe for the simulator on port $port (preset demo)"
cmake --preset demo -DMIVORA_GATEWAY_PORT="$port" >/dev/null
cmake --build --preset demo -j "$jobs"
echo "=== Building the gateway simulator (preset demo-simulator)"
cmake --preset demo-simulator >/dev/null
cmake --build --preset demo-simulator -j "$jobs"

simulator=$repo/build/demo-simulator/bin/mivora-simulator
sendsms=$repo/build/demo/bin/sendsms.exe
work=$repo/build/demo/work
rm -rf "$work"
mkdir -p "$work"
cp Mivora.ini.example "$work/Mivora.ini"

echo "=== Working folder $work, its Mivora.ini (comments left out):"
sed '/^;/d; /^$/d; s/^/    /' "$work/Mivora.ini"
echo "=== sendsms.exe $number \"$message\""
echo "    (Mivora.dll under Wine; the simulator answers on 127.0.0.1:$port)"
# Wine reads its command line in the locale's charset: UTF-8, so accents arrive intact.
set +e
(cd "$work" && LC_ALL=C.UTF-8 "$simulator" --port "$port" --once -- \
  bash -c '"$@" >outcome.txt' sendsms "$repo/scripts/wine-run.sh" "$sendsms" "$number" "$message")
status=$?
set -e
if [ ! -f "$work/outcome.txt" ]; then
  echo "=== The simulator did not start (is 127.0.0.1:$port in use?); nothing was sent." >&2
  exit 1
fi
echo "=== The simulator has stopped."
case $status in
  0) verdict="sent" ;;
  1) verdict="not sent" ;;
  *) verdict="sendsms.exe failed" ;;
esac
printf '=== Outcome text (exit status %s, %s):\n    %s\n' "$status" "$verdict" "$(cat "$work/outcome.txt" 2>/dev/null)"
echo "=== More: $simulator --help"
echo "    and: (cd $work && $repo/scripts/wine-run.sh $sendsms --help)"
exit "$status"
