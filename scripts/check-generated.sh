#!/usr/bin/env bash
# Fails when a file in the repository that a generator writes differs from what the
# generator makes of it now: each generator runs into a temporary file, which is
# compared with the committed one. `scripts/check-generated.sh --fix` writes them.
# A new generated file: one line in the table below. A generator given the file
# itself replaces only its generated part (the outcome rule in mivora.h and Mivora.pas).
set -euo pipefail
cd "$(dirname "$0")/.."
# file                        generator (run from the repository root; writes the file on stdout)
generated=(
  "text/src/BestFitTable.cpp  python3 tools/gen_bestfit.py"
  "include/mivora.h  python3 tools/gen_outcome_classes.py c include/mivora.h"
  "examples/pascal/Mivora.pas  python3 tools/gen_outcome_classes.py pascal examples/pascal/Mivora.pas"
  "examples/csharp/OutcomeClass.cs  python3 tools/gen_outcome_classes.py csharp"
  "examples/python/mivora_outcome.py  python3 tools/gen_outcome_classes.py python"
)
fix=false
[ "${1:-}" = "--fix" ] && fix=true
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for entry in "${generated[@]}"; do
  read -r file generator <<<"$entry"
  $generator >"$scratch/out"
  if cmp -s "$scratch/out" "$file"; then
    continue
  fi
  if $fix; then
    cp "$scratch/out" "$file"
    echo "check-generated: rewrote $file"
  else
    echo "check-generated: $file differs from what '$generator' writes (run scripts/check-generated.sh --fix):" >&2
    diff -u "$file" "$scratch/out" | head -20 >&2 || true
    status=1
  fi
done
[ $status -eq 0 ] && echo "check-generated: ${#generated[@]} generated file(s) as their generators write them"
exit $status
