#!/usr/bin/env bash
# Makes a Free Pascal compiler for Windows programs out of Debian's Free Pascal and
# its sources (fp-compiler, fpc-source), with nothing downloaded:
#   build-fpc-windows.sh i386-win32 OUTDIR     a cross compiler OUTDIR/ppc386 and its RTL
#   build-fpc-windows.sh x86_64-win64 OUTDIR   the RTL for the native ppcx64 (OUTDIR/ppcx64)
# Programs are then compiled with OUTDIR/fpc-win PROGRAM.dpr [OPTIONS], which uses
# FPC's internal assembler and linker. Nothing is done when OUTDIR is complete.
#
# Debian's fpc-source has no top-level Makefile, no compiler/msg/*.msg and no
# rtl/<cpu>/makefile.cpu, so the make route is closed. The compiler's own Makefile
# says what to do instead: build utils/msg2inc and the message include from the
# installed errore.msg, then compile compiler/pp.pas for the target CPU. -n keeps
# /etc/fpc.cfg (with its Linux units and options) out of every step.
set -euo pipefail

target=${1:?target: i386-win32 or x86_64-win64}
out=${2:?output folder}
case $target in
  i386-win32) cpu=i386 os=win32 ppc=ppc386 ;;
  x86_64-win64) cpu=x86_64 os=win64 ppc=ppcx64 ;;
  *) echo "build-fpc-windows.sh: unknown target $target" >&2; exit 2 ;;
esac

native=$(readlink -f "$(command -v ppcx64)")
version=$("$native" -iV)
fpcdir=$(dirname "$native")                   # .../fpc/3.2.2: ppcx64, msg/, units/
src=/usr/share/fpcsrc/$version
host_units=$fpcdir/units/x86_64-linux
[ -f "$src/compiler/pp.pas" ] || { echo "build-fpc-windows.sh: no Free Pascal sources in $src (fpc-source)" >&2; exit 1; }

# Done already by this very script for this target and compiler version?
stamp=$out/.complete-$target-$version-$(sha1sum "$0" | cut -c1-12)
[ -f "$stamp" ] && exit 0
start=$SECONDS
rm -rf "$out"
mkdir -p "$out/work" "$out/units"
log=$out/build.log
: >"$log"
run() { "$@" >>"$log" 2>&1 || { echo "build-fpc-windows.sh: failed: $*" >&2; tail -20 "$log" >&2; exit 1; }; }

if [ "$cpu" = i386 ]; then
  # The messages the compiler prints, compiled in.
  run "$native" -n -Fu"$host_units/rtl" -FE"$out/work" -FU"$out/work" "$src/compiler/utils/msg2inc.pp"
  (cd "$out/work" && run ./msg2inc "$fpcdir/msg/errore.msg" msg msg)
  # The compiler's Makefile options for an i386 compiler: -di386 -dGDB -dBROWSERLOG,
  # its x86, i386 and systems sources, warnings as errors.
  c=$src/compiler
  mkdir -p "$out/work/compiler"
  run "$native" -n -Fu"$host_units/rtl" -Fu"$host_units/rtl-objpas" -di386 -dGDB -dBROWSERLOG -Sew \
    -Fu"$c" -Fu"$c/x86" -Fu"$c/i386" -Fu"$c/systems" -Fi"$c/i386" -Fi"$c" -Fi"$out/work" \
    -FU"$out/work/compiler" -FE"$out" -o"$out/$ppc" "$c/pp.pas"
  compiler=$out/$ppc
else
  compiler=$native
  ln -s "$native" "$out/$ppc"
fi

# The run-time library for the target, unit by unit as its Makefile does; units
# that these use (sysconst, windirs, ...) are compiled along the way.
r=$src/rtl
rtl_paths=(-Fi"$r/inc" -Fi"$r/$cpu" -Fi"$r/x86" -Fi"$r/win" -Fi"$r/$os" -Fi"$r/objpas" -Fi"$r/objpas/sysutils"
           -Fi"$r/win/wininc" -Fu"$r/inc" -Fu"$r/$cpu" -Fu"$r/x86" -Fu"$r/win" -Fu"$r/$os" -Fu"$r/objpas"
           -Fu"$r/win/wininc")
rtl() { run "$compiler" -n -T"$os" -P"$cpu" -FU"$out/units" -Fu"$out/units" "${rtl_paths[@]}" "$@"; }
rtl -Us -Sg "$r/$os/system.pp"
rtl "$r/objpas/objpas.pp"
rtl "$r/inc/fpintres.pp"
if [ "$os" = win32 ]; then rtl "$r/win32/sysinitpas.pp"; else rtl "$r/win64/sysinit.pp"; fi
rtl "$r/$os/windows.pp"
rtl "$r/win/sysutils.pp"

# The compiler as programs use it: this target, these units, no configuration file.
cat >"$out/fpc-win" <<EOF
#!/usr/bin/env bash
# Free Pascal for $target programs (made by scripts/build-fpc-windows.sh).
exec "$out/$ppc" -n -T$os -P$cpu -Fu"$out/units" "\$@"
EOF
chmod +x "$out/fpc-win"
touch "$stamp"
echo "Free Pascal $version for $target ready in $out ($((SECONDS - start)) s)"
