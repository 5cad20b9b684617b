#!/usr/bin/env bash
# The Wine session that the cross-built tests run in.
#   wine_env.sh start <prefix>   makes (once) and boots a private prefix, starts a persistent
#                                wineserver and a private Xvfb (no window reaches the desktop)
#   wine_env.sh stop <prefix>    ends the wineserver and that Xvfb
# A private prefix inside the build folder keeps the tests away from any user's Wine set-up.
set -uo pipefail
cmd="${1:?start|stop}"
prefix="${2:?prefix folder}"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
wine=$(command -v wine64 || command -v wine)

start_xvfb() {
  [[ -f "$prefix/vlm-display" ]] && kill -0 "$(cat "$prefix/vlm-xvfb.pid" 2>/dev/null)" 2>/dev/null && return 0
  local n
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 9>&- &
    local pid=$!
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
    # Someone else may have taken the number meanwhile: then try the next one.
    if ! kill -0 "$pid" 2>/dev/null || [[ ! -e /tmp/.X11-unix/X$n ]]; then
      kill "$pid" 2>/dev/null
      continue
    fi
    echo "$pid" >"$prefix/vlm-xvfb.pid"
    echo ":$n" >"$prefix/vlm-display"
    return 0
  done
  echo "no free X display" >&2
  return 1
}

case "$cmd" in
  start)
    mkdir -p "$prefix"
    # One start at a time: ctest's fixture and a test that arrives first may race here. The
    # daemons started below must not inherit the lock (9>&-), or it would never be released.
    exec 9>"$prefix.lock"
    flock 9
    start_xvfb || exit 1
    DISPLAY="$(cat "$prefix/vlm-display")"
    export DISPLAY
    wineserver -p </dev/null >/dev/null 2>&1 9>&-
    if [[ ! -f "$prefix/vlm-ready" ]]; then
      "$wine" wineboot -u </dev/null >/dev/null 2>&1 9>&-
      # A crash must end the process, not wait for someone to close a dialog.
      "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 9>&-
      "$wine" winecfg -v win10 </dev/null >/dev/null 2>&1 9>&-
      touch "$prefix/vlm-ready"
    else
      "$wine" wineboot -u </dev/null >/dev/null 2>&1 9>&-
    fi
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1
    if [[ -f "$prefix/vlm-xvfb.pid" ]]; then
      kill "$(cat "$prefix/vlm-xvfb.pid")" 2>/dev/null
      rm -f "$prefix/vlm-xvfb.pid" "$prefix/vlm-display"
    fi
    ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
exit 0
