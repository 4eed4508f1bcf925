#!/usr/bin/env bash
# The package as a customer gets it: scripts/package.sh builds the release and the
# zip (in a folder of this test, never build/release or dist), the zip is unpacked
# into an empty folder, and its sendsms.exe sends one SMS under Wine through its
# Mivora.dll to the gateway simulator. The DLL is the shipped one, built for the
# real gateway: only [CONEXAO] in Mivora.ini points it at the simulator.
#   package-test.sh --work DIR --port N
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work="" port=""
while [ $# -gt 0 ]; do
  case $1 in
    --work) work=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    *) echo "package-test.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$work" ] && [ -n "$port" ] || { echo "package-test.sh: --work and --port are needed" >&2; exit 2; }
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work/unpacked" "$work/dist"
mkdir -p "$work/unpacked"
echo "=== scripts/package.sh"
bash "$repo/scripts/package.sh" --build-dir "$work/release" --out "$work/dist"
zips=("$work"/dist/Mivora-*-win32.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "no single zip in $work/dist"
zip=${zips[0]}
name=$(basename "$zip" .zip)
version=${name#Mivora-}
version=${version%-win32}

echo "=== The simulator (a Linux program)"
(cd "$repo" && cmake --preset demo-simulator -B "$work/simulator" >/dev/null)
cmake --build "$work/simulator" --target mivora-simulator -j 4 >/dev/null
simulator=$work/simulator/bin/mivora-simulator

echo "=== Unpacked into an empty folder"
python3 -m zipfile -e "$zip" "$work/unpacked"
root=$work/unpacked/$name
(cd "$root" && find . -type f -printf '%P\n' | LC_ALL=C sort)
for file in README.md CHANGELOG.md Mivora.ini.example SHA256SUMS include/mivora.h pascal/Mivora.pas \
            win32/Mivora.dll win32/Mivora.lib win32/sendsms.exe; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
(cd "$root" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
size=$(stat -c %s "$root/win32/Mivora.dll")
[ "$size" -le $((300 * 1024)) ] || fail "Mivora.dll is $size bytes"
echo "Mivora.dll: $size bytes; SHA256SUMS verified"

# A customer's working folder, apart from the package: the example, with [CONEXAO].
folder=$work/unpacked/customer
mkdir -p "$folder"
cp "$root/Mivora.ini.example" "$folder/Mivora.ini"
printf '\r\n[CONEXAO]\r\nSERVIDOR=127.0.0.1:%s\r\n' "$port" >>"$folder/Mivora.ini"
sendsms=$root/win32/sendsms.exe
wine=$repo/scripts/wine-run.sh
cd "$folder"

echo "=== sendsms.exe --version"
"$wine" "$sendsms" --version | tr -d '\r' | tee version.txt
grep -qxF "Mivora.dll $version (from the version resource of Mivora.dll)" version.txt || fail "--version"
# The shipped DLL is built for the real gateway, not for loopback.
grep -q "built in: SERVIDOR=api.talviren.com.br:80;" version.txt || fail "built-in gateway"

echo "=== sendsms.exe --check, the simulator listening"
set +e
"$simulator" --port "$port" --once -- "$wine" "$sendsms" --check >check.txt
status=$?
set -e
tr -d '\r' <check.txt
[ $status -eq 0 ] || fail "--check exit status $status"
grep -qF "Gateway:          http://127.0.0.1:$port (from [CONEXAO] SERVIDOR)" check.txt || fail "--check gateway"

echo "=== sendsms.exe 1199998888 \"Olá mundo\", the simulator answering"
set +e
LC_ALL=C.UTF-8 "$simulator" --port "$port" --once -- bash -c '"$@" >outcome.txt' sendsms "$wine" "$sendsms" \
  1199998888 "Olá mundo" >simulator.txt
status=$?
set -e
cat simulator.txt
echo "outcome: $(tr -d '\r' <outcome.txt)"
[ $status -eq 0 ] || fail "sendsms.exe exit status $status"
grep -q 'message to "1199998888"' simulator.txt || fail "the simulator saw no message"
grep -qx '[0-9]\{3,\}' <(tr -d '\r' <outcome.txt) || fail "the outcome is not a message id"
echo "=== The package sends through [CONEXAO] alone"
