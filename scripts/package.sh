#!/usr/bin/env bash
# Builds the release afresh and packs, into dist/, what a customer ships or needs,
# <version> as the build names itself (cmake/Version.cmake: 1.0.0 on the tagged
# commit, 1.0.0-dev+g<commit> elsewhere; scripts/package-version.sh says how NuGet
# and Python write it):
#   Mivora-<version>-windows.zip
#     Mivora-<version>-windows/
#       README.md (package/README.md)  CHANGELOG.md (package/CHANGELOG.md)  LICENSE
#       Mivora.ini.example  SHA256SUMS  include/mivora.h  pascal/Mivora.pas
#       examples/  c/send_sms.c  csharp/SendSms.cs  csharp/OutcomeClass.cs
#                  pascal/SendSMSExample.dpr  python/send_sms.py  python/mivora_outcome.py
#                  Mivora.def  ImportStub.c
#       win32/Mivora.dll  Mivora.lib  Mivora-msvc.lib  sendsms.exe   (for 32-bit programs)
#       win64/Mivora.dll  Mivora.lib  Mivora-msvc.lib  sendsms.exe   (for 64-bit programs)
#       win32/mivora-simulator.exe, win64/... when the release build makes one
#   Mivora.<nuget version>.nupkg   both DLLs, Mivora.Net.dll, build/Mivora.targets
#   mivora-<python version>-py3-none-win32.whl, -win_amd64.whl, -linux_x86_64.whl
#   SHA256SUMS                     of the five above
# Mivora.lib is MinGW's import library, Mivora-msvc.lib Microsoft's linker's (on
# 32-bit it maps the stdcall symbol _SendSMS@12 to the export SendSMS).
# Each tree is configured afresh, so that what cmake/Settings.cmake says (the
# built-in gateway, the timeouts) reaches the release even where an older cache held
# other values. The artifacts are reproducible: sorted entries, fixed times
# (SOURCE_DATE_EPOCH, else the last commit's time), fixed permissions; with the
# reproducible release builds one commit gives the same bytes in every artifact
# (mcs writes no time into Mivora.Net.dll, and the same sources give the same module id).
#   scripts/package.sh [--build-dir DIR] [--build-dir-win64 DIR] [--build-dir-linux DIR] [--out DIR]
# --build-dir: where the 32-bit release is built (default build/release);
# --build-dir-win64: the 64-bit one (default build/release-win64); --build-dir-linux:
# the Linux library of the Linux wheel (default build/release-linux); --out: where
# the artifacts go (default dist; earlier ones there are replaced).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build_win32=build/release
build_win64=build/release-win64
build_linux=build/release-linux
out=dist
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build_win32=$2; shift 2 ;;
    --build-dir-win64) build_win64=$2; shift 2 ;;
    --build-dir-linux) build_linux=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
max_dll_bytes=$((256 * 1024))
# Debian's own Python and its setuptools and wheel, whatever python3 comes first on PATH.
python=/usr/bin/python3

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH

scripts/setup.sh
jobs=${MIVORA_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
# What the packages take, and nothing else (mivora-call-timer is for measuring by hand).
zip_targets=(Mivora mivora_import_library sendsms mivora-simulator)
cmake --fresh --preset release -B "$build_win32" >/dev/null
cmake --build "$build_win32" -j "$jobs" --target "${zip_targets[@]}"
cmake --fresh --preset release-win64 -B "$build_win64" >/dev/null
cmake --build "$build_win64" -j "$jobs" --target "${zip_targets[@]}"
cmake --fresh --preset release-linux -B "$build_linux" >/dev/null
cmake --build "$build_linux" -j "$jobs" --target Mivora

# The version the builds name themselves by (cmake/Version.cmake), read at configure.
version=$(cat "$build_win32/mivora-version.txt")
for tree in "$build_win64" "$build_linux"; do
  [ -n "$version" ] && [ "$version" = "$(cat "$tree/mivora-version.txt")" ] ||
    { echo "package.sh: the builds name different versions" >&2; exit 1; }
done
nuget_version=$(scripts/package-version.sh nuget "$version")
python_version=$(scripts/package-version.sh python "$version")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/Mivora-*-windows.zip "$out"/Mivora.*.nupkg "$out"/mivora-*.whl "$out/SHA256SUMS"

check_size() {  # library
  local size
  size=$(stat -c %s "$1")
  if [ "$size" -gt "$max_dll_bytes" ]; then
    echo "package.sh: $1 is $size bytes, more than $max_dll_bytes" >&2
    exit 1
  fi
  echo "$1: $size bytes"
}
check_size "$build_win32/bin/Mivora.dll"
check_size "$build_win64/bin/Mivora.dll"

# The zip: one folder per architecture of the DLL, each with its import libraries
# and sendsms.exe.
name=Mivora-$version-windows
root=$stage/zip/$name
mkdir -p "$root"
add_architecture() {  # folder build-dir dlltool-machine def-file
  local folder=$1 bin=$2/bin
  mkdir -p "$root/$folder"
  cp "$bin/Mivora.dll" "$bin/Mivora.lib" "$bin/sendsms.exe" "$root/$folder/"
  if [ -f "$bin/mivora-simulator.exe" ]; then cp "$bin/mivora-simulator.exe" "$root/$folder/"; fi
  # Microsoft's format, from the export list (made in a folder of its own: the
  # members are named after the path given).
  mkdir -p "$stage/lib-$folder"
  cp "$4" "$stage/lib-$folder/Mivora.def"
  (cd "$stage/lib-$folder" && llvm-dlltool -m "$3" -k -d Mivora.def -D Mivora.dll -l Mivora-msvc.lib)
  cp "$stage/lib-$folder/Mivora-msvc.lib" "$root/$folder/"
}
add_architecture win32 "$build_win32" i386 boundary/Mivora.def
add_architecture win64 "$build_win64" i386:x86-64 boundary/Mivora64.def

# The package's own guide and changelog; the repository's are for contributors.
cp package/README.md "$root/README.md"
cp package/CHANGELOG.md LICENSE Mivora.ini.example "$root/"
mkdir -p "$root/include" "$root/pascal" "$root/examples"/{c,csharp,pascal,python}
cp include/mivora.h "$root/include/"
cp examples/pascal/Mivora.pas "$root/pascal/"
cp examples/c/send_sms.c "$root/examples/c/"
cp examples/csharp/SendSms.cs examples/csharp/OutcomeClass.cs "$root/examples/csharp/"
cp examples/pascal/SendSMSExample.dpr "$root/examples/pascal/"
cp examples/python/send_sms.py examples/python/mivora_outcome.py "$root/examples/python/"
cp examples/Mivora.def examples/ImportStub.c "$root/examples/"
(cd "$root" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS)
"$python" scripts/write-zip.py --folders "$stage/zip" "$out/$name.zip"

# The NuGet package, written here: Debian's nuget (2.8) packs no <license>, no
# <readme> and no version with "+". A .nupkg is a zip with the nuspec, the part
# types ([Content_Types].xml) and the relationship naming the nuspec (_rels/.rels).
nupkg=$stage/nupkg
mkdir -p "$nupkg/_rels" "$nupkg/build" "$nupkg/lib/net462" "$nupkg/runtimes"/win-{x86,x64}/native
cp "$build_win32/bin/Mivora.dll" "$nupkg/runtimes/win-x86/native/"
cp "$build_win64/bin/Mivora.dll" "$nupkg/runtimes/win-x64/native/"
cp package/nuget/Mivora.targets "$nupkg/build/Mivora.targets"
cp package/nuget/README.md "$nupkg/README.md"
cp LICENSE "$nupkg/LICENSE.txt"
project_version=${version%%-*}
cat >"$stage/VersionInfo.cs" <<CS
using System.Reflection;
[assembly: AssemblyTitle("Mivora.Net")]
[assembly: AssemblyDescription("Sends one SMS through Mivora.dll")]
[assembly: AssemblyCopyright("Copyright (c) 2026 the Mivora authors")]
[assembly: AssemblyVersion("$project_version.0")]
[assembly: AssemblyFileVersion("$project_version.0")]
[assembly: AssemblyInformationalVersion("$nuget_version")]
CS
# The outcome rule is the C# example's copy (tools/gen_outcome_classes.py writes it).
mcs -nologo -warnaserror -unsafe -optimize+ -target:library -out:"$nupkg/lib/net462/Mivora.Net.dll" \
  $(LC_ALL=C ls package/nuget/Mivora.Net/*.cs) examples/csharp/OutcomeClass.cs "$stage/VersionInfo.cs"
cat >"$nupkg/Mivora.nuspec" <<XML
<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd">
  <metadata>
    <id>Mivora</id>
    <version>$nuget_version</version>
    <title>Mivora</title>
    <authors>the Mivora authors</authors>
    <requireLicenseAcceptance>false</requireLicenseAcceptance>
    <license type="file">LICENSE.txt</license>
    <readme>README.md</readme>
    <description>Sends one SMS through the Talviren web SMS gateway with Mivora.dll (32-bit and 64-bit), from .NET Framework 4.6.2 or later: a typed, thread-safe sender whose outcome says accepted, not sent, or may have been sent.</description>
    <copyright>Copyright (c) 2026 the Mivora authors</copyright>
    <tags>sms talviren</tags>
    <dependencies>
      <group targetFramework=".NETFramework4.6.2" />
    </dependencies>
  </metadata>
</package>
XML
cat >"$nupkg/[Content_Types].xml" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" /><Default Extension="nuspec" ContentType="application/octet" /><Default Extension="dll" ContentType="application/octet" /><Default Extension="targets" ContentType="application/octet" /><Default Extension="md" ContentType="application/octet" /><Default Extension="txt" ContentType="application/octet" /></Types>
XML
cat >"$nupkg/_rels/.rels" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/Mivora.nuspec" Id="R0" /></Relationships>
XML
"$python" scripts/write-zip.py "$nupkg" "$out/Mivora.$nuget_version.nupkg"

# The wheels, by setuptools and wheel from a copy of package/python holding the
# library of the wheel's platform; no network, no build isolation.
wheel() {  # platform library
  local copy=$stage/wheel-$1
  cp -r package/python "$copy"
  cp examples/python/mivora_outcome.py "$copy/mivora/_outcome.py"  # the outcome rule's Python copy
  cp LICENSE "$copy/"
  cp "$2" "$copy/mivora/"
  find "$copy" -type f -exec chmod 644 {} +
  if ! (cd "$copy" && env -u PYTHONPATH -u PYTHONHOME PYTHONDONTWRITEBYTECODE=1 MIVORA_WHEEL_VERSION="$python_version" \
          "$python" setup.py -q bdist_wheel --plat-name "$1" --dist-dir "$out") >"$stage/wheel-$1.log" 2>&1; then
    cat "$stage/wheel-$1.log" >&2
    echo "package.sh: the $1 wheel was not built" >&2
    exit 1
  fi
}
wheel win32 "$build_win32/bin/Mivora.dll"
wheel win_amd64 "$build_win64/bin/Mivora.dll"
wheel linux_x86_64 "$build_linux/bin/libMivora.so"

(cd "$out" && ls | grep -E '^(Mivora-.*-windows\.zip|Mivora\..*\.nupkg|mivora-.*\.whl)$' | LC_ALL=C sort |
   xargs sha256sum >SHA256SUMS)
for file in $(cut -d' ' -f3 "$out/SHA256SUMS"); do
  echo "Packed $out/$file ($(stat -c %s "$out/$file") bytes)"
done
echo "SHA-256 in $out/SHA256SUMS"
