#!/usr/bin/env bash
# Runs a Free Pascal host under the gateway simulator in a fresh working folder
# that holds Mivora.ini.example as Mivora.ini, and checks both sides: the host's
# exit status and closing line, and what the simulator received.
#   run-host.sh --workdir DIR --ini FILE --simulator EXE --port N
#               [--closing TEXT] [--received COUNT TEXT]... -- COMMAND [ARGS...]
# --received COUNT TEXT: the simulator decoded exactly COUNT messages whose text is TEXT.
set -uo pipefail

workdir="" ini="" simulator="" port="" closing=""
received=()
while [ $# -gt 0 ]; do
  case $1 in
    --workdir) workdir=$2; shift 2 ;;
    --ini) ini=$2; shift 2 ;;
    --simulator) simulator=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --closing) closing=$2; shift 2 ;;
    --received) received+=("$2" "$3"); shift 3 ;;
    --) shift; break ;;
    *) echo "run-host.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$workdir" ] || [ -z "$ini" ] || [ -z "$simulator" ] || [ -z "$port" ] || [ $# -eq 0 ]; then
  echo "run-host.sh: --workdir, --ini, --simulator, --port and a command are needed" >&2
  exit 2
fi

rm -rf "$workdir"
mkdir -p "$workdir"
cp "$ini" "$workdir/Mivora.ini"
out=$workdir.stdout
(cd "$workdir" && "$simulator" --port "$port" -- "$@") >"$out" 2>&1
status=$?
# The host writes CR LF line ends; the simulator LF.
tr -d '\r' <"$out" >"$out.lf"

failed=0
[ "$status" -eq 0 ] || { echo "exit status $status, expected 0"; failed=1; }
if [ -n "$closing" ] && [ "$(grep -v '^   \|^#[0-9]\|^mivora-simulator:' "$out.lf" | tail -1)" != "$closing" ]; then
  echo "the host's last line is not: $closing"
  failed=1
fi
for ((i = 0; i < ${#received[@]}; i += 2)); do
  want=${received[i]} text=${received[i + 1]}
  got=$(grep -cxF "   texto: \"$text\"" "$out.lf")
  [ "$got" -eq "$want" ] || { echo "the simulator received \"$text\" $got times, expected $want"; failed=1; }
done
if [ $failed -ne 0 ]; then
  echo "--- command: $*"
  echo "--- output (simulator and host):"
  cat "$out.lf"
  exit 1
fi
grep -v '^   \|^#[0-9]' "$out.lf"
