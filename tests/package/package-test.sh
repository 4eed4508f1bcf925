#!/usr/bin/env bash
# The package as a customer gets it: scripts/package.sh builds the release and the
# packages (the release in --release, which both Windows test builds share, never
# build/release or dist), dist/SHA256SUMS lists them, the zip is unpacked
# into an empty folder, and its sendsms.exe sends one SMS under Wine through its
# Mivora.dll to the gateway simulator. The DLL is the shipped one, built for the
# real gateway: only [CONEXAO] in Mivora.ini points it at the simulator. Then the
# package's README commands are run as written, in the unpacked folder: the quick
# start's send (the Windows simulator starting sendsms.exe), the C
# example built by MinGW for both bitnesses, the 32-bit import library made the
# Microsoft way (by clang-cl and lld-link, which do what cl and link do), a program
# built by clang-cl and lld-link against the shipped Mivora-msvc.lib of each bitness
# with no C runtime, the C#
# example by mcs, the Pascal example by Free Pascal when this build has a Windows
# compiler (--fpc), and each program sends under Wine. Both DLLs import only what
# tests/package/allowed-imports.txt lists and are at most 256 KiB; the shipped DLL's
# built-in gateway and waits are those of cmake/Settings.cmake; a second build of
# every package from other build folders is byte-identical. (The NuGet package and
# the wheels are used as their users use them in nuget-and-wheels-test.sh.)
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
# The second release, from other folders, has a lock of its own.
package() {
  local suffix=${again:-}
  (
    flock 9
    bash "$repo/scripts/package.sh" --build-dir-linux "$release/linux$suffix" "$@"
  ) 9>"$release/lock$suffix"
}
echo "=== scripts/package.sh"
package --build-dir "$release/win32" --build-dir-win64 "$release/win64" --out "$work/dist"
(cd "$work/dist" && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match"
artifacts=$(cd "$work/dist" && ls | grep -v '^SHA256SUMS$')
[ "$artifacts" = "$(cut -d' ' -f3 "$work/dist/SHA256SUMS" | LC_ALL=C sort)" ] ||
  fail "dist/SHA256SUMS does not list every package: $artifacts"
echo "dist/SHA256SUMS verified:"
sed 's/^/  /' "$work/dist/SHA256SUMS"
# The second build from other folders runs beside the steps below, which mostly wait
# on Wine; its bytes are compared with these at the end ("Packed again").
rm -rf "$work/dist-again"
again=-again package --build-dir "$release/win32-again" --build-dir-win64 "$release/win64-again" \
  --out "$work/dist-again" >"$work/again.log" 2>&1 &
again_pid=$!
trap 'wait $again_pid 2>/dev/null || true' EXIT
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
for file in README.md CHANGELOG.md LICENSE Mivora.ini.example SHA256SUMS include/mivora.h pascal/Mivora.pas \
            win32/Mivora.dll win32/Mivora.lib win32/Mivora-msvc.lib win32/sendsms.exe \
            win64/Mivora.dll win64/Mivora.lib win64/Mivora-msvc.lib win64/sendsms.exe \
            examples/c/send_sms.c examples/csharp/SendSms.cs examples/pascal/SendSMSExample.dpr \
            examples/python/send_sms.py examples/Mivora.def examples/ImportStub.c; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
cmp -s "$root/README.md" "$repo/package/README.md" || fail "README.md is not the package's own guide"
# The customer's changelog, not the contributors'; its versions are the same.
cmp -s "$root/CHANGELOG.md" "$repo/package/CHANGELOG.md" || fail "CHANGELOG.md is not the package's own changelog"
[ "$(grep '^## ' "$root/CHANGELOG.md")" = "$(grep '^## ' "$repo/CHANGELOG.md")" ] ||
  fail "package/CHANGELOG.md and CHANGELOG.md have different sections"
cmp -s "$root/LICENSE" "$repo/LICENSE" || fail "LICENSE is not the repository's"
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
# The shipped DLL is built for the real gateway and the waits cmake/Settings.cmake
# says now, whatever an older cache of the release tree held.
builtin=$(cmake -DSETTINGS="$repo/cmake/Settings.cmake" -P "$here/gateway-defaults.cmake")
grep -qxF "  built in: $builtin" version.txt || fail "built-in gateway and waits: not $builtin"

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

# The quick start's one send, as the README writes it, from the package folder: the
# Windows simulator starts sendsms.exe and stops when it ends. Its words are split as
# a console splits them; only the port is this test's.
echo "=== The quick start as written, on this test's port"
quick='win32\mivora-simulator.exe --port 18090 --once -- win32\sendsms.exe 1199998888 "Olá, mundo"'
grep -qxF -- "$quick" "$root/README.md" || fail "the README lacks the quick start's command: $quick"
if [ -f "$root/win32/mivora-simulator.exe" ]; then
  eval "words=(${quick//\\/\\\\})"
  words=("${words[@]/#18090/$port}")
  cp "$root/Mivora.ini.example" "$root/Mivora.ini"
  printf '[CONEXAO]\r\nSERVIDOR=127.0.0.1:%s\r\n' "$port" >>"$root/Mivora.ini"
  set +e
  (cd "$root" && LC_ALL=C.UTF-8 "$wine" "${words[@]}") >quick.txt
  status=$?
  set -e
  rm -f "$root/Mivora.ini"
  tr -d '\r' <quick.txt
  [ $status -eq 0 ] || fail "the quick start's send: exit status $status"
  grep -qF 'texto: "Ola, mundo"' quick.txt || fail "the quick start's message did not arrive"
  tr -d '\r' <quick.txt | grep -qx '[0-9]\{3,\}' || fail "the quick start printed no message id"
else
  echo "no win32/mivora-simulator.exe in the package: skipped"
fi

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

# The quick start's call, its lines as printed inside a main() of their own (the
# #include above it), built as C11 with every warning an error: it sends.
echo "=== The quick start's call, compiled and sending"
snippet=$(awk '/^## Quick start/ { start = 1 } start && /^```c$/ { code = 1; next } code && /^```$/ { exit } code' \
  "$root/README.md")
[ -n "$snippet" ] || fail "the README's quick start has no C block"
{
  grep '^#include' <<<"$snippet"
  echo 'int main(void) {'
  grep -v '^#include' <<<"$snippet"
  echo 'return enviado == 1 ? 0 : 1;'
  echo '}'
} >quick-start.c
i686-w64-mingw32-gcc -std=c11 -Wall -Wextra -Wpedantic -Werror -I"$root/include" quick-start.c \
  "$root/win32/Mivora.lib" -o "$root/win32/quick-start.exe" || fail "the quick start's call does not compile"
set +e
"$simulator" --port 0 --once -- bash -c 'with_servidor "$@"' quick-start "$wine" "$root/win32/quick-start.exe" >simulator.txt
status=$?
set -e
cat simulator.txt
[ $status -eq 0 ] || fail "the quick start's call: exit status $status"
grep -qF 'texto: "Ola, mundo"' simulator.txt || fail "the quick start's call sent no message"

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

echo "=== A program built by clang-cl and lld-link against Mivora-msvc.lib, no C runtime"
if [ -n "$clang_cl" ] && [ -n "$lld_link" ]; then
  msvc=$work/unpacked/msvc
  mkdir -p "$msvc"
  for bits in 32 64; do
    if [ $bits = 32 ]; then target=i686-pc-windows-msvc dlltool=i386 machine=x86 option=""
    else target=x86_64-pc-windows-msvc dlltool=i386:x86-64 machine=x64 option=--win64; fi
    # kernel32's import library, as a Windows SDK has it.
    (cd "$msvc" && llvm-dlltool -m $dlltool -k -d "$here/msvc/kernel32-$machine.def" -D kernel32.dll \
                     -l kernel32-$bits.lib &&
       "$clang_cl" --target=$target /nologo /c /O1 /GS- /W4 /WX /Fosend$bits.obj -- "$here/msvc/send_without_runtime.c" &&
       "$lld_link" /nologo /nodefaultlib /entry:start /subsystem:console /machine:$machine \
         "/out:$root/win$bits/send_msvc.exe" send$bits.obj kernel32-$bits.lib "$root/win$bits/Mivora-msvc.lib") ||
      fail "a program does not link against win$bits/Mivora-msvc.lib"
    imported=$(x86_64-w64-mingw32-objdump -p "$root/win$bits/send_msvc.exe" | sed -n 's/^\tDLL Name: //p' | tr '\n' ' ')
    imported=${imported% }
    [ "$imported" = "kernel32.dll Mivora.dll" ] || fail "win$bits/send_msvc.exe imports $imported"
    sends "win$bits/send_msvc.exe (imports $imported)" "$option" "$root/win$bits/send_msvc.exe"
  done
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
wait $again_pid || { cat "$work/again.log" >&2; fail "the second build from other folders failed"; }
for artifact in $artifacts SHA256SUMS; do
  if ! cmp -s "$work/dist/$artifact" "$work/dist-again/$artifact"; then
    python3 "$here/zip-difference.py" "$work/dist/$artifact" "$work/dist-again/$artifact" >&2 || true
    fail "a second $artifact of the same commit differs"
  fi
  echo "$artifact: byte-identical"
done
echo "=== The package's README commands build its examples"
