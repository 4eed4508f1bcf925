#!/usr/bin/env bash
# Fails when a Mivora.dll imports a function outside the allowed list, or is larger
# than the size given. Prints each DLL's size and the functions it imports per DLL.
#   check-dll.sh --allowed FILE [--max-bytes N] [--objdump PROGRAM] DLL...
set -euo pipefail
allowed="" max_bytes="" objdump=x86_64-w64-mingw32-objdump
while [ $# -gt 0 ]; do
  case $1 in
    --allowed) allowed=$2; shift 2 ;;
    --max-bytes) max_bytes=$2; shift 2 ;;
    --objdump) objdump=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "check-dll.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ -n "$allowed" ] && [ $# -gt 0 ] || { echo "usage: check-dll.sh --allowed FILE [--max-bytes N] DLL..." >&2; exit 2; }

# DLL!Function for each imported function, as the import tables name them.
imports() {
  "$objdump" -p "$1" | awk '
    /^The Export Tables/ { done = 1 }
    done { next }
    /DLL Name:/ { dll = $3; next }
    dll != "" && /^\t[0-9a-f]+\t/ { print toupper(dll) "!" $NF }'
}

status=0
for dll in "$@"; do
  size=$(stat -c %s "$dll")
  listed=$(imports "$dll" | LC_ALL=C sort -u)
  [ -n "$listed" ] || { echo "FAILED: no imports read from $dll" >&2; status=1; continue; }
  echo "$dll: $size bytes, $(wc -l <<<"$listed") imported functions"
  cut -d'!' -f1 <<<"$listed" | uniq -c | sed 's/^ */  /'
  extra=$(LC_ALL=C comm -23 <(echo "$listed") <(sed 's/[;#].*//; s/[[:space:]]//g; /^$/d' "$allowed" |
                                                  awk -F'!' '{print toupper($1) "!" $2}' | LC_ALL=C sort -u))
  if [ -n "$extra" ]; then
    echo "FAILED: $dll imports what the allowed list ($allowed) lacks:" >&2
    sed 's/^/  /' <<<"$extra" >&2
    status=1
  fi
  if [ -n "$max_bytes" ] && [ "$size" -gt "$max_bytes" ]; then
    echo "FAILED: $dll is $size bytes, more than $max_bytes" >&2
    status=1
  fi
done
exit $status
