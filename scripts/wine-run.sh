#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine, quietly, with the project's own prefix.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win32
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-mivora32}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Wine's session (wineserver, services) starts with the first program and stays while any
# program uses the prefix, other checkouts' tests included. Started by a test it would keep
# that test's output open and ctest would wait for it: bring it up apart, without output.
if [ -f "$WINEPREFIX/system.reg" ]; then
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
