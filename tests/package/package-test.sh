#!/usr/bin/env bash
# The package as a customer gets it: scripts/package.sh builds the release and the
# zip (the release in --release, which both Windows test builds share, never
# build/release or dist), the zip is unpacked
# into an empty folder, and its sendsms.exe sends one SMS under Wine through its
# Mivora.dll to the gateway simulator. The DLL is the shipped one, built for the
# real gateway: only [CONEXAO] in Mivora.ini points it at the simulator. Then the
# package's README commands are run as written, in the unpacked folder: the C
# example built by MinGW for both bitnesses, the 32-bit import library made the
# Microsoft way (by clang-cl and lld-link, which do what cl and link do), the C#
# example by mcs, the Pascal example by Free Pascal when this build has a Windows
# compiler (--fpc), and each program sends under Wine. Both DLLs import only what
# tests/package/allowed-imports.txt lists and are at most 256 KiB; a second package
# from other build folders is byte-identical.
#   package-test.sh --work DIR --release DIR --simulator PROGRAM [--fpc FPC-WIN] [--fpc-bits 32|64]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work="" release="" simulator="" fpc="" fpc_bits=32
while [ $# -gt 0 ]; do
  case $1 in
    --work) work=$2; shift 2 ;;
    --release) release=$2; shift 2 ;;
    --simulator) simulator=$2; shift 2 ;;
    --fpc) fpc=$2; shift 2 ;;
    --fpc-bits) fpc_bits=$2; shift 2 ;;
    *) echo "package-test.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$work" ] && [ -n "$release" ] && [ -n "$simulator" ] ||
  { echo "package-test.sh: --work, --release and --simulator are needed" >&2; exit 2; }
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work/unpacked" "$work/dist"
mkdir -p "$work/unpacked" "$release"
# One release for both test builds: the second finds it built (ninja does nothing).
package() {
  (
    flock 9
    bash "$repo/scripts/package.sh" "$@"
  ) 9>"$release/lock"
}
echo "=== scripts/package.sh"
package --build-dir "$release/win32" --build-dir-win64 "$release/win64" --out "$work/dist"
zips=("$work"/dist/Mivora-*-windows.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "no single zip in $work/dist"
zip=${zips[0]}
name=$(basename "$zip" .zip)
version=${name#Mivora-}
version=${version%-windows}
expected_version=$(cmake -DVERSION="$(sed -n 's/^project(Mivora VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")" \
                         -DSOURCE_DIR="$repo" -P "$repo/cmake/Version.cmake")
[ "$version" = "$expected_version" ] || fail "the zip is named for $version, the checkout gives $expected_version"

echo "=== Unpacked into an empty folder"
python3 -m zipfile -e "$zip" "$work/unpacked"
root=$work/unpacked/$name
(cd "$root" && find . -type f -printf '%P\n' | LC_ALL=C sort)
for file in README.md CHANGELOG.md Mivora.ini.example SHA256SUMS include/mivora.h pascal/Mivora.pas \
            win32/Mivora.dll win32/Mivora.lib win32/sendsms.exe win64/Mivora.dll win64/Mivora.lib win64/sendsms.exe \
            examples/c/send_sms.c examples/csharp/SendSms.cs examples/pascal/SendSMSExample.dpr \
            examples/python/send_sms.py examples/Mivora.def examples/ImportStub.c; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
cmp -s "$root/README.md" "$repo/package/README.md" || fail "README.md is not the package's own guide"
for bits in win32 win64; do  # the Windows simulator, once the release builds it
  tree=$release/$bits
  if [ -f "$tree/bin/mivora-simulator.exe" ] && [ ! -f "$root/$bits/mivora-simulator.exe" ]; then
    fail "$bits/mivora-simulator.exe is built but not in the package"
  fi
done
(cd "$root" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
echo "SHA256SUMS verified"
echo "=== The DLLs: imports and sizes"
bash "$here/check-dll.sh" --allowed "$here/allowed-imports.txt" --max-bytes $((256 * 1024)) \
  "$root/win32/Mivora.dll" "$root/win64/Mivora.dll" || fail "a DLL imports too much or is too large"

# A customer's working folder, apart from the package: the example, with [CONEXAO].
folder=$work/unpacked/customer
mkdir -p "$folder"
cp "$root/Mivora.ini.example" "$folder/Mivora.ini"
printf '\r\n[CONEXAO]\r\nSERVIDOR=\r\n' >>"$folder/Mivora.ini"
# The simulator takes a free port and tells its command in MIVORA_TEST_SERVIDOR;
# the command first writes it into SERVIDOR, as the customer would.
with_servidor() {
  sed -i "s/^SERVIDOR=.*\$/SERVIDOR=$MIVORA_TEST_SERVIDOR\r/" Mivora.ini
  "$@"
}
export -f with_servidor
sendsms=$root/win32/sendsms.exe
wine=$repo/scripts/wine-run.sh
cd "$folder"

echo "=== sendsms.exe --version"
"$wine" "$sendsms" --version | tr -d '\r' | tee version.txt
grep -qxF "Mivora.dll $version (from the version resource of Mivora.dll)" version.txt || fail "--version"
# The shipped DLL is built for the real gateway of cmake/Settings.cmake, not for loopback.
setting() { sed -n "s/^$1:STRING=//p" "$release/win32/CMakeCache.txt"; }
builtin="$(setting MIVORA_GATEWAY_HOST):$(setting MIVORA_GATEWAY_PORT)"
grep -qF "built in: SERVIDOR=$builtin;" version.txt || fail "built-in gateway $builtin"

echo "=== sendsms.exe --check, the simulator listening"
set +e
"$simulator" --port 0 --once -- bash -c 'with_servidor "$@"' check "$wine" "$sendsms" --check >check.txt
status=$?
set -e
tr -d '\r' <check.txt
[ $status -eq 0 ] || fail "--check exit status $status"
port=$(sed -n 's|^mivora-simulator: listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' check.txt)
grep -qF "Gateway:          http://127.0.0.1:$port (from [CONEXAO] SERVIDOR)" check.txt || fail "--check gateway"

echo "=== sendsms.exe 1199998888 \"Olá mundo\", the simulator answering"
set +e
LC_ALL=C.UTF-8 "$simulator" --port 0 --once -- bash -c 'with_servidor "$@" >outcome.txt' sendsms "$wine" "$sendsms" \
  1199998888 "Olá mundo" >simulator.txt
status=$?
set -e
cat simulator.txt
echo "outcome: $(tr -d '\r' <outcome.txt)"
[ $status -eq 0 ] || fail "sendsms.exe exit status $status"
grep -q 'message to "1199998888"' simulator.txt || fail "the simulator saw no message"
grep -qx '[0-9]\{3,\}' <(tr -d '\r' <outcome.txt) || fail "the outcome is not a message id"
echo "=== The package sends through [CONEXAO] alone"

# A command of the README, run as written in the unpacked package's folder: it must
# be in the README as one whole line.
readme_command() {
  grep -qxF -- "$1" "$root/README.md" || fail "the README lacks the command: $1"
  echo "\$ $1"
  (cd "$root" && eval "$1") || fail "the README's command failed: $1"
}

# Sends one SMS with a program of the package folder under Wine, the simulator
# answering; the outcome must be a message id.
sends() {  # label wine-option program...
  local label=$1 bits=$2
  shift 2
  set +e
  "$simulator" --port 0 --once -- bash -c 'with_servidor "$@" >outcome.txt' sends "$wine" $bits "$@" \
    1199998888 "Olá mundo" >simulator.txt
  local status=$?
  set -e
  echo "$label: $(tr -d '\r' <outcome.txt) (exit status $status)"
  [ $status -eq 0 ] || fail "$label: exit status $status"
  grep -q 'message to "1199998888"' simulator.txt || fail "$label: the simulator saw no message"
  grep -qx '[0-9]\{3,\}' <(tr -d '\r' <outcome.txt) || fail "$label: the outcome is not a message id"
}

echo "=== The C example, built by MinGW as the README says"
readme_command "i686-w64-mingw32-gcc -std=c11 -Iinclude examples/c/send_sms.c win32/Mivora.lib -o win32/send_sms.exe"
readme_command "x86_64-w64-mingw32-gcc -std=c11 -Iinclude examples/c/send_sms.c win64/Mivora.lib -o win64/send_sms.exe"
sends "win32/send_sms.exe" "" "$root/win32/send_sms.exe"
sends "win64/send_sms.exe" --win64 "$root/win64/send_sms.exe"

echo "=== The 32-bit import library made from examples/Mivora.def the Microsoft way"
clang_cl=$(command -v clang-cl || command -v clang-cl-14 || true)
lld_link=$(command -v lld-link || command -v lld-link-14 || true)
if [ -n "$clang_cl" ] && [ -n "$lld_link" ]; then
  stub=$work/unpacked/stub
  mkdir -p "$stub"
  (cd "$stub" && "$clang_cl" --target=i686-pc-windows-msvc /nologo /c /Gz -- "$root/examples/ImportStub.c" &&
     "$lld_link" /nologo /dll /noentry /nodefaultlib "/def:$root/examples/Mivora.def" /machine:x86 \
       /out:ImportStub.dll ImportStub.obj) || fail "the stand-in DLL did not link"
  i686-w64-mingw32-gcc -std=c11 -I"$root/include" "$root/examples/c/send_sms.c" "$stub/ImportStub.lib" \
    -o "$root/win32/send_sms_msvc_lib.exe" || fail "send_sms.c does not link against the Microsoft-made import library"
  sends "send_sms.c linked through ImportStub.lib" "" "$root/win32/send_sms_msvc_lib.exe"
else
  echo "clang-cl or lld-link not found: skipped"
fi

echo "=== The C# example, built by mcs as the README says"
if command -v mcs >/dev/null; then
  readme_command "mcs -platform:x86 -out:win32/SendSms.exe examples/csharp/SendSms.cs"
  readme_command "mcs -platform:x64 -out:win64/SendSms.exe examples/csharp/SendSms.cs"
else
  echo "mcs not found: skipped"
fi

echo "=== The Pascal example, built by Free Pascal for Windows"
if [ -n "$fpc" ] && [ -x "$fpc" ]; then
  grep -qF -- "-Fupascal -FEwin$fpc_bits examples\pascal\SendSMSExample.dpr" "$root/README.md" ||
    fail "the README lacks the Free Pascal command"
  folder_bits=win$fpc_bits
  (cd "$root" && mkdir -p units && "$fpc" examples/pascal/SendSMSExample.dpr -Fupascal -FE$folder_bits -FUunits) ||
    fail "the Pascal example does not compile"
  rm -rf "$root/units"
  option=""
  [ "$fpc_bits" = 64 ] && option=--win64
  sends "$folder_bits/SendSMSExample.exe" "$option" "$root/$folder_bits/SendSMSExample.exe"
else
  echo "no Free Pascal Windows compiler in this build: skipped"
fi

echo "=== Packed again from other build folders: the same bytes"
package --build-dir "$release/win32-again" --build-dir-win64 "$release/win64-again" --out "$work/dist-again" >/dev/null
cmp "$zip" "$work/dist-again/$name.zip" || fail "a second package of the same commit differs"
echo "$name.zip: byte-identical"
echo "=== The package's README commands build its examples"
