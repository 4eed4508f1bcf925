#!/usr/bin/env bash
# The package as a customer gets it: scripts/package.sh builds the release and the
# zip (the release in --release, which both Windows test builds share, never
# build/release or dist), the zip is unpacked into an empty folder, and its
# sendsms.exe of the given bitness sends one SMS under Wine through its Mivora.dll to
# the gateway simulator. The DLL is the shipped one, built for the real gateway:
# only [CONEXAO] in Mivora.ini points it at the simulator.
#   package-test.sh --work DIR --release DIR --simulator PROGRAM --port N [--win64]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work="" release="" simulator="" port="" arch=win32 wine_arch=()
while [ $# -gt 0 ]; do
  case $1 in
    --work) work=$2; shift 2 ;;
    --release) release=$2; shift 2 ;;
    --simulator) simulator=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --win64) arch=win64; wine_arch=(--win64); shift ;;
    *) echo "package-test.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$work" ] && [ -n "$release" ] && [ -n "$simulator" ] && [ -n "$port" ] ||
  { echo "package-test.sh: --work, --release, --simulator and --port are needed" >&2; exit 2; }
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work/unpacked" "$work/dist"
mkdir -p "$work/unpacked" "$release"
echo "=== scripts/package.sh"
# One release for both test builds: the second finds it built (ninja does nothing).
(
  flock 9
  bash "$repo/scripts/package.sh" --build-dir "$release/win32" --build-dir-win64 "$release/win64" --out "$work/dist"
) 9>"$release/lock"
zips=("$work"/dist/Mivora-*-windows.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "no single zip in $work/dist"
zip=${zips[0]}
name=$(basename "$zip" .zip)
version=${name#Mivora-}
version=${version%-windows}

echo "=== Unpacked into an empty folder"
python3 -m zipfile -e "$zip" "$work/unpacked"
root=$work/unpacked/$name
(cd "$root" && find . -type f -printf '%P\n' | LC_ALL=C sort)
for file in README.md CHANGELOG.md Mivora.ini.example SHA256SUMS include/mivora.h pascal/Mivora.pas \
            win32/Mivora.dll win32/Mivora.lib win32/sendsms.exe win64/Mivora.dll win64/Mivora.lib win64/sendsms.exe; do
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
sendsms=$root/$arch/sendsms.exe
wine=("$repo/scripts/wine-run.sh" "${wine_arch[@]}")
cd "$folder"

echo "=== sendsms.exe --version"
"${wine[@]}" "$sendsms" --version | tr -d '\r' | tee version.txt
grep -qxF "Mivora.dll $version (from the version resource of Mivora.dll)" version.txt || fail "--version"
# The shipped DLL is built for the real gateway of cmake/Settings.cmake, not for loopback.
setting() { sed -n "s/^$1:STRING=//p" "$release/$arch/CMakeCache.txt"; }
builtin="$(setting MIVORA_GATEWAY_HOST):$(setting MIVORA_GATEWAY_PORT)"
grep -qF "built in: SERVIDOR=$builtin;" version.txt || fail "built-in gateway $builtin"

echo "=== sendsms.exe --check, the simulator listening"
set +e
"$simulator" --port "$port" --once -- "${wine[@]}" "$sendsms" --check >check.txt
status=$?
set -e
tr -d '\r' <check.txt
[ $status -eq 0 ] || fail "--check exit status $status"
grep -qF "Gateway:          http://127.0.0.1:$port (from [CONEXAO] SERVIDOR)" check.txt || fail "--check gateway"

echo "=== sendsms.exe 1199998888 \"Olá mundo\", the simulator answering"
set +e
LC_ALL=C.UTF-8 "$simulator" --port "$port" --once -- bash -c '"$@" >outcome.txt' sendsms "${wine[@]}" "$sendsms" \
  1199998888 "Olá mundo" >simulator.txt
status=$?
set -e
cat simulator.txt
echo "outcome: $(tr -d '\r' <outcome.txt)"
[ $status -eq 0 ] || fail "sendsms.exe exit status $status"
grep -q 'message to "1199998888"' simulator.txt || fail "the simulator saw no message"
grep -qx '[0-9]\{3,\}' <(tr -d '\r' <outcome.txt) || fail "the outcome is not a message id"
echo "=== The package sends through [CONEXAO] alone"
