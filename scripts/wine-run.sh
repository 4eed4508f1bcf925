#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, with the project's own prefix:
#   wine-run.sh [--win64] PROGRAM [ARGS...]
#   wine-run.sh [--win64] --print-prefix
# 32-bit programs run in a 32-bit prefix (WINEPREFIX, default ~/.wine-mivora32);
# with --win64, 64-bit ones in a 64-bit prefix of their own (WINEPREFIX64, default
# ~/.wine-mivora64, or WINEPREFIX with "-win64" added when only that is given).
export WINEDEBUG=${WINEDEBUG:--all}
if [ "${1:-}" = "--win64" ]; then
  shift
  if [ -n "${WINEPREFIX64:-}" ]; then
    WINEPREFIX=$WINEPREFIX64
  elif [ -n "${WINEPREFIX:-}" ]; then
    WINEPREFIX=$WINEPREFIX-win64
  else
    WINEPREFIX=$HOME/.wine-mivora64
  fi
  export WINEPREFIX
  export WINEARCH=win64
else
  export WINEARCH=win32
  export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-mivora32}
fi
if [ "${1:-}" = "--print-prefix" ]; then
  echo "$WINEPREFIX"
  exit 0
fi
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Wine's session (wineserver, services) starts with the first program and stays while any
# program uses the prefix, other checkouts' tests included. Started by a test it would keep
# that test's output open and ctest would wait for it: bring it up apart, without output.
if [ -f "$WINEPREFIX/system.reg" ]; then
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
