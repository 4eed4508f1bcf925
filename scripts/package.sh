#!/usr/bin/env bash
# Builds the release and packs what a customer ships or needs into
# dist/Mivora-<version>-windows.zip, <version> as the build names itself
# (cmake/Version.cmake: 1.0.0 on the tagged commit, 1.0.0-dev+g<commit> elsewhere):
#   Mivora-<version>-windows/
#     README.md (package/README.md)  CHANGELOG.md  Mivora.ini.example  SHA256SUMS
#     include/mivora.h  pascal/Mivora.pas
#     examples/  c/send_sms.c  csharp/SendSms.cs csharp/OutcomeClass.cs  pascal/SendSMSExample.dpr
#                python/send_sms.py python/mivora_outcome.py  Mivora.def  ImportStub.c (import libraries for MSVC)
#     win32/Mivora.dll  win32/Mivora.lib  win32/sendsms.exe   (for 32-bit programs)
#     win64/Mivora.dll  win64/Mivora.lib  win64/sendsms.exe   (for 64-bit programs)
#     win32/mivora-simulator.exe, win64/... when the release build makes one
# The zip is reproducible: sorted entries, fixed times (SOURCE_DATE_EPOCH, else the
# last commit's time), fixed permissions; with the reproducible release build, one
# commit always gives the same bytes.
#   scripts/package.sh [--build-dir DIR] [--build-dir-win64 DIR] [--out DIR]
# --build-dir: where the 32-bit release is built (default build/release);
# --build-dir-win64: the 64-bit one (default build/release-win64); --out: where the
# zip goes (default dist).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build_win32=build/release
build_win64=build/release-win64
out=dist
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build_win32=$2; shift 2 ;;
    --build-dir-win64) build_win64=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
max_dll_bytes=$((256 * 1024))

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH

scripts/setup.sh
jobs=${MIVORA_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
# What the zip takes, and nothing else (mivora-call-timer is for measuring by hand).
zip_targets=(Mivora mivora_import_library sendsms mivora-simulator)
cmake --preset release -B "$build_win32" >/dev/null
cmake --build "$build_win32" -j "$jobs" --target "${zip_targets[@]}"
cmake --preset release-win64 -B "$build_win64" >/dev/null
cmake --build "$build_win64" -j "$jobs" --target "${zip_targets[@]}"

# The version both builds name themselves by (cmake/Version.cmake), read at configure.
version=$(cat "$build_win32/mivora-version.txt")
[ -n "$version" ] && [ "$version" = "$(cat "$build_win64/mivora-version.txt")" ] ||
  { echo "package.sh: the two builds name different versions" >&2; exit 1; }

name=Mivora-$version-windows
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/$name
mkdir -p "$root"

# One folder per architecture of the DLL, each with its import library and sendsms.exe.
add_architecture() {  # folder build-dir
  local folder=$1 bin=$2/bin
  local size
  size=$(stat -c %s "$bin/Mivora.dll")
  if [ "$size" -gt "$max_dll_bytes" ]; then
    echo "package.sh: $bin/Mivora.dll is $size bytes, more than $max_dll_bytes" >&2
    exit 1
  fi
  mkdir -p "$root/$folder"
  cp "$bin/Mivora.dll" "$bin/Mivora.lib" "$bin/sendsms.exe" "$root/$folder/"
  if [ -f "$bin/mivora-simulator.exe" ]; then cp "$bin/mivora-simulator.exe" "$root/$folder/"; fi
  echo "$folder/Mivora.dll: $size bytes"
}
add_architecture win32 "$build_win32"
add_architecture win64 "$build_win64"

# The package's own guide; the repository's README is for contributors.
cp package/README.md "$root/README.md"
cp CHANGELOG.md Mivora.ini.example "$root/"
mkdir -p "$root/include" "$root/pascal" "$root/examples"/{c,csharp,pascal,python}
cp include/mivora.h "$root/include/"
cp examples/pascal/Mivora.pas "$root/pascal/"
cp examples/c/send_sms.c "$root/examples/c/"
cp examples/csharp/SendSms.cs examples/csharp/OutcomeClass.cs "$root/examples/csharp/"
cp examples/pascal/SendSMSExample.dpr "$root/examples/pascal/"
cp examples/python/send_sms.py examples/python/mivora_outcome.py "$root/examples/python/"
cp examples/Mivora.def examples/ImportStub.c "$root/examples/"
(cd "$root" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS)

mkdir -p "$out"
zip=$(cd "$out" && pwd)/$name.zip
python3 - "$stage" "$name" "$zip" <<'PY'
import os, sys, time, zipfile
stage, name, target = sys.argv[1:]
when = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]  # zip times start in 1980
entries = []
for folder, dirs, files in os.walk(os.path.join(stage, name)):
    rel = os.path.relpath(folder, stage).replace(os.sep, "/")
    entries.append(rel + "/")
    entries += [rel + "/" + f for f in files]
with zipfile.ZipFile(target + ".tmp", "w") as archive:
    for entry in sorted(entries):
        info = zipfile.ZipInfo(entry, date_time=when)
        info.create_system = 3
        if entry.endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
            archive.writestr(info, b"")
        else:
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(stage, entry), "rb") as source:
                archive.writestr(info, source.read(), compresslevel=9)
os.replace(target + ".tmp", target)
PY
echo "Packed $zip ($(stat -c %s "$zip") bytes), SHA-256 $(sha256sum "$zip" | cut -d' ' -f1)"
