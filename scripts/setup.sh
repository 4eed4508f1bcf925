#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, only when missing.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || need+=(cmake)
have ninja || need+=(ninja-build)
have g++ || need+=(g++)
have clang-format || need+=(clang-format)
have i686-w64-mingw32-g++-posix || need+=(g++-mingw-w64-i686)
have x86_64-w64-mingw32-g++-posix || need+=(g++-mingw-w64-x86-64)
# Mivora.dll links the C++ runtime of the Win32 thread model (boundary/CMakeLists.txt).
have i686-w64-mingw32-g++-win32 || need+=(g++-mingw-w64-i686-win32)
have x86_64-w64-mingw32-g++-win32 || need+=(g++-mingw-w64-x86-64-win32)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine wine32:i386)
dpkg -s wine64 >/dev/null 2>&1 || need+=(wine64)
# Sanitizers and fuzzers (clang) and memcheck. (bench/run.sh adds what the benchmark needs.)
for pkg in clang libclang-rt-14-dev valgrind; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
# HTTPS: OpenSSL for the native build and the TLS test gateway (the openssl command
# makes the test certificates); GnuTLS for 32-bit Wine, whose Schannel runs on it.
[ -f /usr/include/openssl/ssl.h ] || need+=(libssl-dev)
have openssl || need+=(openssl)
dpkg -s libgnutls30:i386 >/dev/null 2>&1 || need+=(libgnutls30:i386)
# The host examples' tests: the Pascal import unit is compiled, the Python one is run.
have fpc || need+=(fp-compiler)
# Free Pascal's own sources: the i386-win32 cross compiler for the Windows Pascal host.
compgen -G '/usr/share/fpcsrc/*/compiler/pp.pas' >/dev/null || need+=(fpc-source)
# The C# example: compiled with mono's mcs and run under mono.
have mcs || need+=(mono-mcs)
have mono || need+=(mono-runtime)
have python3 || need+=(python3)
# The packages beside the zip (scripts/package.sh): the NuGet package installed by
# Debian's nuget and its consumer built by mcs against the installed assembly; the
# wheels built by Debian's own Python (/usr/bin/python3, whatever comes first on PATH)
# with its setuptools and wheel, and installed into a fresh venv; the import libraries
# for Microsoft's linker made by LLVM's tools and tested with clang-cl and lld-link.
have nuget || need+=(nuget)
[ -x /usr/bin/python3 ] || need+=(python3)
for pkg in python3-venv python3-pip python3-setuptools python3-wheel llvm lld; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
# The query's characters against the usual gateway stack: Debian's nginx and PHP-FPM,
# started by the test itself on loopback ports of its own (no system service).
for pkg in nginx php-fpm; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
for pkg in ${MIVORA_EXTRA_PACKAGES:-}; do dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg"); done

if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [[ " ${need[*]} " == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -q
  # Web servers installed for the tests must not start as system services (port 80,
  # started at boot): the tests run their own. Debian's policy hook says so while
  # apt installs, unless the machine has a policy of its own.
  policy=""
  if [[ " ${need[*]} " == *" nginx "* || " ${need[*]} " == *" php-fpm "* ]] && [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${need[@]}" || status=$?
  if [ -n "$policy" ]; then
    $sudo rm -f "$policy"
    if have systemctl; then
      units=()
      [[ " ${need[*]} " != *" nginx "* ]] || units+=(nginx)
      [[ " ${need[*]} " != *" php-fpm "* ]] || units+=($(cd /lib/systemd/system 2>/dev/null && ls php*-fpm.service 2>/dev/null || true))
      for unit in "${units[@]}"; do $sudo systemctl disable --quiet "$unit" 2>/dev/null || true; done
    fi
  fi
  [ -z "${status:-}" ] || exit "$status"
fi

# Wine prefixes of our own, made once: the first start of Wine takes a while. The
# 32-bit DLL is tested in a 32-bit prefix, the 64-bit DLL in a 64-bit one
# (scripts/wine-run.sh says where they are); the two are made side by side.
here=$(cd "$(dirname "$0")" && pwd)
for arch in "" --win64; do
  prefix=$("$here/wine-run.sh" $arch --print-prefix)
  if [ ! -f "$prefix/system.reg" ]; then
    echo "Preparing the Wine prefix $prefix"
    (
      "$here/wine-run.sh" $arch wineboot -i >/dev/null 2>&1 || true
      WINEPREFIX=$prefix wineserver -w || true
    ) &
  fi
done
wait
