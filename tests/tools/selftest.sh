#!/usr/bin/env bash
# Runs sendsms --selftest (the command given) and checks that the report file it
# names holds what it printed; passes on its output and exit status.
#   selftest.sh COMMAND...
set -uo pipefail
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" --selftest >"$out"
status=$?
cat "$out"
report=$(ls mivora-selftest-*bit.txt 2>/dev/null)
if [ -z "$report" ]; then
  echo "selftest.sh: no report file in $PWD" >&2
  exit 1
fi
if ! tr -d '\r' <"$report" | cmp -s - "$out"; then
  echo "selftest.sh: $report differs from the output:" >&2
  tr -d '\r' <"$report" | diff - "$out" >&2
  exit 1
fi
exit $status
