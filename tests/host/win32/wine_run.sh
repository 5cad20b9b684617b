#!/usr/bin/env bash
# Runs one cross-built program under Wine (CMake's cross-compiling emulator).
# The prefix is VLM_WINEPREFIX, else wine-prefix in the build folder that holds the program.
# Inside ctest the fixture has the session running; run on its own, this script starts the
# session and ends it again afterwards, so that no wineserver or Xvfb outlives it.
set -uo pipefail
exe="${1:?program}"
shift
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
prefix="${VLM_WINEPREFIX:-}"
if [[ -z "$prefix" ]]; then
  d="$(cd "$(dirname "$exe")" && pwd)"
  while [[ "$d" != / && ! -f "$d/CMakeCache.txt" ]]; do d="$(dirname "$d")"; done
  # A program outside any build folder (a host tool given the emulator by mistake) would
  # otherwise make a prefix at the root of the file system.
  if [[ "$d" == / ]]; then
    echo "wine_run: $exe is not inside a build folder; set VLM_WINEPREFIX" >&2
    exit 2
  fi
  prefix="$d/wine-prefix"
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
# A program with the app inside checks for updates on loopback only.
export VELMORA_DEV_SITE="${VELMORA_DEV_SITE:-https://127.0.0.1:9}"
own_session=0
if ! bash "$here/wine_env.sh" running "$prefix"; then
  bash "$here/wine_env.sh" start "$prefix" || exit 1
  own_session=1
fi
# The session's own X server, never the desktop of whoever runs the tests.
if [[ -f "$prefix/vlm-display" ]]; then export DISPLAY="$(cat "$prefix/vlm-display")"; fi
wine=$(command -v wine64 || command -v wine)
# tools/test --case: which cases ran, written where Wine's drive Z: (the root) reaches it.
if [[ -n "${VLM_CASE_REPORT_DIR:-}" ]]; then
  report="$VLM_CASE_REPORT_DIR/$(basename "$exe")-$$.json"
  export GTEST_OUTPUT="json:Z:${report//\//\\}"
fi
# Wine writes CRLF line ends; CTest and people read LF.
log="$(mktemp "${TMPDIR:-/tmp}/vlm-wine.XXXXXX")"
"$wine" "$exe" "$@" 2>&1 | tr -d '\r' | tee "$log"
rc=${PIPESTATUS[0]}
# A crash that Wine's debugger reported can still end with exit code 0.
if ((rc == 0)) && grep -qE '^(wine: Unhandled|Unhandled exception)' "$log"; then rc=1; fi
rm -f "$log"
if ((own_session)); then
  if ! bash "$here/wine_env.sh" stop "$prefix"; then ((rc)) || rc=1; fi
fi
exit "$rc"
