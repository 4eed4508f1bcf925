#!/usr/bin/env bash
# Runs one command in a fresh working folder and checks its exit status and what
# it printed on standard output.
#   run-tool.sh --workdir DIR [--ini FILE] --exit N
#               [--expect TEXT | --expect-file FILE | --expect-contains TEXT...] [--expect-lacks TEXT...]
#               -- COMMAND [ARGS...]
# --expect TEXT: the output is exactly TEXT and a line feed. --expect-contains and
# --expect-lacks may be given more than once: every text must (not) be in the output.
set -uo pipefail

workdir="" ini="" want_status="" mode="" expected=""
contains=() lacks=()
while [ $# -gt 0 ]; do
  case $1 in
    --workdir) workdir=$2; shift 2 ;;
    --ini) ini=$2; shift 2 ;;
    --exit) want_status=$2; shift 2 ;;
    --expect) mode=exact; expected=$2$'\n'; shift 2 ;;
    --expect-file) mode=exact; expected=$(cat "$2"; printf x); expected=${expected%x}; shift 2 ;;
    --expect-contains) contains+=("$2"); shift 2 ;;
    --expect-lacks) lacks+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "run-tool.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$workdir" ] || [ -z "$want_status" ] || [ $# -eq 0 ]; then
  echo "run-tool.sh: --workdir, --exit and a command are needed" >&2
  exit 2
fi

rm -rf "$workdir"
mkdir -p "$workdir"
[ -z "$ini" ] || cp "$ini" "$workdir/Mivora.ini"
out=$workdir.stdout
err=$workdir.stderr
(cd "$workdir" && "$@") >"$out" 2>"$err"
status=$?
actual=$(cat "$out"; printf x)
actual=${actual%x}

failed=0
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"
  failed=1
fi
case $mode in
  exact) [ "$actual" == "$expected" ] || { echo "output differs (expected, then actual):"; diff <(printf %s "$expected") "$out"; failed=1; } ;;
esac
for text in "${contains[@]}"; do
  [[ "$actual" == *"$text"* ]] || { echo "output lacks: $text"; failed=1; }
done
for text in "${lacks[@]}"; do
  [[ "$actual" != *"$text"* ]] || { echo "output should not hold: $text"; failed=1; }
done
if [ $failed -ne 0 ]; then
  echo "--- command: $*"
  echo "--- stdout:"; cat "$out"
  echo "--- stderr:"; cat "$err"
  exit 1
fi
