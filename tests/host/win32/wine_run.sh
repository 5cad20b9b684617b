#!/usr/bin/env bash
# Runs one cross-built program under Wine (CMake's cross-compiling emulator).
# The prefix is VLM_WINEPREFIX, else wine-prefix in the build folder that holds the program.
set -uo pipefail
exe="${1:?program}"
shift
prefix="${VLM_WINEPREFIX:-}"
if [[ -z "$prefix" ]]; then
  d="$(cd "$(dirname "$exe")" && pwd)"
  while [[ "$d" != / && ! -f "$d/CMakeCache.txt" ]]; do d="$(dirname "$d")"; done
  prefix="$d/wine-prefix"
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
if [[ ! -f "$prefix/vlm-ready" ]]; then
  bash "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh" start "$prefix" || exit 1
fi
# The session's own X server, never the desktop of whoever runs the tests.
if [[ -f "$prefix/vlm-display" ]]; then export DISPLAY="$(cat "$prefix/vlm-display")"; fi
wine=$(command -v wine64 || command -v wine)
# Wine writes CRLF line ends; CTest and people read LF.
log="$(mktemp "${TMPDIR:-/tmp}/vlm-wine.XXXXXX")"
"$wine" "$exe" "$@" 2>&1 | tr -d '\r' | tee "$log"
rc=${PIPESTATUS[0]}
# A crash that Wine's debugger reported can still end with exit code 0.
if ((rc == 0)) && grep -qE '^(wine: Unhandled|Unhandled exception)' "$log"; then rc=1; fi
rm -f "$log"
exit "$rc"
