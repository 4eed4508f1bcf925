#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine, quietly, with the project's own prefix.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win32
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-mivora32}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
