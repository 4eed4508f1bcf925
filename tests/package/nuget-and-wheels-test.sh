#!/usr/bin/env bash
# The NuGet package and the wheels of scripts/package.sh used as their users use them.
# NuGet: the package's entries, nuspec and build targets (check-nupkg.py); installed
# by Debian's nuget from a folder feed into an empty folder; a consumer compiled by
# mcs against the installed Mivora.Net.dll for AnyCPU, x86 and x64 (there is no .NET
# runtime under Wine: compiled only); the AnyCPU one run by mono against the Linux
# library and the simulator (mono finds "Mivora" as libMivora.so beside the program):
# accepted, a refusal, a cut reply, and one Sender on several threads. Python: each
# wheel's name, tags, metadata, licence and library (check-wheel.py); the Linux wheel
# installed with --no-index into a fresh venv of Debian's Python, and a program
# sending through it to the simulator: accepted, a refusal, a cut reply, threads that
# come and go.
#   nuget-and-wheels-test.sh --work DIR --release DIR --simulator PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work="" release="" simulator=""
while [ $# -gt 0 ]; do
  case $1 in
    --work) work=$2; shift 2 ;;
    --release) release=$2; shift 2 ;;
    --simulator) simulator=$2; shift 2 ;;
    *) echo "nuget-and-wheels-test.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$work" ] && [ -n "$release" ] && [ -n "$simulator" ] ||
  { echo "nuget-and-wheels-test.sh: --work, --release and --simulator are needed" >&2; exit 2; }
fail() { echo "FAILED: $*" >&2; exit 1; }
python=/usr/bin/python3

rm -rf "$work"
mkdir -p "$work" "$release"
echo "=== scripts/package.sh"
(
  flock 9
  bash "$repo/scripts/package.sh" --build-dir "$release/win32" --build-dir-win64 "$release/win64" \
    --build-dir-linux "$release/linux" --out "$work/dist"
) 9>"$release/lock"
version=$(cat "$release/win32/mivora-version.txt")
nuget_version=$("$repo/scripts/package-version.sh" nuget "$version")
python_version=$("$repo/scripts/package-version.sh" python "$version")
dist=$work/dist
nupkg=$dist/Mivora.$nuget_version.nupkg
[ -f "$nupkg" ] || fail "no $(basename "$nupkg") in dist"

# A customer's working folder: the example Mivora.ini, pointed at the simulator.
customer=$work/customer
mkdir -p "$customer"
cp "$repo/Mivora.ini.example" "$customer/Mivora.ini"
printf '\r\n[CONEXAO]\r\nSERVIDOR=\r\n' >>"$customer/Mivora.ini"

# Runs a program from the customer's folder with the simulator answering on a free
# port, which the simulator tells its command in MIVORA_TEST_SERVIDOR and the command
# writes into SERVIDOR first; its output is printed and kept in outcome.txt.
with_simulator() {
  set +e
  (cd "$customer" && LC_ALL=C.UTF-8 "$simulator" --port 0 --once -- \
     bash -c 'sed -i "s/^SERVIDOR=.*\$/SERVIDOR=$MIVORA_TEST_SERVIDOR\r/" Mivora.ini && "$@" >outcome.txt' run "$@" \
       >simulator.txt)
  local status=$?
  set -e
  cat "$customer/outcome.txt"
  [ $status -eq 0 ] || { cat "$customer/simulator.txt" >&2; fail "$1 exit status $status"; }
}
expect() {  # line
  grep -qxF -- "$1" "$customer/outcome.txt" || fail "expected the line: $1"
}

echo "=== $(basename "$nupkg") ($(stat -c %s "$nupkg") bytes)"
"$python" "$here/check-nupkg.py" "$nupkg" "$nuget_version" "$repo/LICENSE" \
  "$release/win32/bin/Mivora.dll" "$release/win64/bin/Mivora.dll" || fail "the NuGet package"

echo "=== nuget install from a folder feed into an empty folder"
mkdir -p "$work/feed" "$work/packages"
cp "$nupkg" "$work/feed/"
nuget install Mivora -Version "$nuget_version" -Source "$work/feed" -OutputDirectory "$work/packages" \
  -NonInteractive -Prerelease || fail "nuget install"
installed=$work/packages/Mivora.$nuget_version
(cd "$installed" && find . -type f -printf '%P\n' | LC_ALL=C sort)
assembly=$installed/lib/net462/Mivora.Net.dll
[ -f "$assembly" ] || fail "no lib/net462/Mivora.Net.dll installed"

echo "=== The consumer compiled by mcs against the installed assembly"
for platform in anycpu x86 x64; do
  mcs -nologo -warnaserror -platform:$platform -r:"$assembly" -out:"$customer/Consumer-$platform.exe" \
    "$here/nuget/Consumer.cs" || fail "the consumer does not compile for $platform"
  echo "Consumer-$platform.exe compiled"
done

echo "=== The consumer under mono, against libMivora.so and the simulator"
cp "$assembly" "$release/linux/bin/libMivora.so" "$customer/"
with_simulator mono Consumer-anycpu.exe "Olá mundo" 1199998888 1190000008 1190000014
grep -qx '1199998888: Accepted=True Class=Accepted Text=[0-9]\{3,\}' "$customer/outcome.txt" || fail "accepted"
expect "1190000008: Accepted=False Class=NotSent Text=Usuário ou senha inválidos."
expect "1190000014: Accepted=False Class=MaybeSent Text=regSMS.Mivora: Connection Closed Gracefully."
with_simulator mono Consumer-anycpu.exe --threads 4 4 1199998888 "Olá mundo"
expect "16 sends on 4 threads: 16 accepted"

echo "=== The wheels"
for platform in win32 win_amd64 linux_x86_64; do
  case $platform in
    win32) library=$release/win32/bin/Mivora.dll ;;
    win_amd64) library=$release/win64/bin/Mivora.dll ;;
    *) library=$release/linux/bin/libMivora.so ;;
  esac
  "$python" "$here/check-wheel.py" "$dist/mivora-$python_version-py3-none-$platform.whl" "$python_version" \
    "$platform" "$repo/LICENSE" "$library" || fail "the $platform wheel"
done

echo "=== The Linux wheel in a fresh venv, installed with --no-index"
"$python" -m venv "$work/venv"
"$work/venv/bin/python" -m pip install --no-index --disable-pip-version-check -q \
  "$dist/mivora-$python_version-py3-none-linux_x86_64.whl" || fail "pip install"
"$work/venv/bin/python" -m pip show mivora | grep -E '^(Name|Version|License):'
consumer=$here/python/consumer.py
with_simulator "$work/venv/bin/python" "$consumer" "Olá mundo" 1199998888 1190000008 1190000014
grep -qx '1199998888: accepted=True class=ACCEPTED text=[0-9]\{3,\}' "$customer/outcome.txt" || fail "accepted"
expect "1190000008: accepted=False class=NOT_SENT text=Usuário ou senha inválidos."
expect "1190000014: accepted=False class=MAYBE_SENT text=regSMS.Mivora: Connection Closed Gracefully."
with_simulator "$work/venv/bin/python" "$consumer" --threads 8 2 1199998888 "Olá mundo"
expect "16 sends on 8 threads: 16 accepted"
echo "=== The NuGet package and the wheels work as their users use them"
