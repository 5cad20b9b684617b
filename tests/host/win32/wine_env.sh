#!/usr/bin/env bash
# The Wine session that the cross-built tests run in.
#   wine_env.sh start <prefix>   makes (once) and boots a private prefix, starts a persistent
#                                wineserver and a private Xvfb (no window reaches the desktop)
#   wine_env.sh stop <prefix>    ends the wineserver, every Wine process of the prefix and that
#                                Xvfb, removes the server's socket folder, and fails when any
#                                process of the session is still there
#   wine_env.sh running <prefix> exit 0 when the session's wineserver and Xvfb are up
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

# Every process that runs in this prefix: the wineserver, Wine's services, the programs and the
# session's Xvfb all carry WINEPREFIX in their environment. This script and the scripts that
# called it carry it too and are left out.
session_pids() {
  local -A mine=()
  local pid=$BASHPID stat
  while ((pid > 1)); do
    mine[$pid]=1
    stat="$(cat "/proc/$pid/stat" 2>/dev/null)" || break
    stat="${stat##*) }"
    read -r _ pid _ <<<"$stat"
  done
  local f entries
  for f in /proc/[0-9]*/environ; do
    pid="${f#/proc/}"; pid="${pid%/environ}"
    [[ -n "${mine[$pid]:-}" ]] && continue
    # Read by the shell itself: a process per entry would make this slow on a busy machine.
    mapfile -d '' -t entries 2>/dev/null <"$f" || continue
    for e in "${entries[@]}"; do
      [[ "$e" == "WINEPREFIX=$prefix" ]] && { echo "$pid"; break; }
    done
  done
}
# The folders where the session's wineserver kept its socket: server-DEV-INODE (of the prefix
# folder) below /tmp/.wine-UID or, as Debian builds Wine, a /tmp/wine-XXXXXX of its own.
server_dirs() {
  local dev ino name d
  read -r dev ino < <(stat -c '%d %i' "$prefix")
  name="$(printf 'server-%x-%x' "$dev" "$ino")"
  for d in "/tmp/.wine-$(id -u)/$name" /tmp/wine-*/"$name"; do
    [[ -d "$d" ]] && echo "$d"
  done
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
    # Its pid tells a later "running" that the session is up.
    for pid in $(session_pids); do
      [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == wineserver* ]] && echo "$pid" >"$prefix/vlm-wineserver.pid"
    done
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
  running)
    [[ -f "$prefix/vlm-ready" && -f "$prefix/vlm-display" ]] || exit 1
    kill -0 "$(cat "$prefix/vlm-xvfb.pid" 2>/dev/null)" 2>/dev/null || exit 1
    server="$(cat "$prefix/vlm-wineserver.pid" 2>/dev/null)"
    [[ -n "$server" && "$(cat "/proc/$server/comm" 2>/dev/null)" == wineserver* ]] || exit 1
    ;;
  stop)
    # -k ends every process of the prefix; -w waits until the server itself has gone.
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    if [[ -f "$prefix/vlm-xvfb.pid" ]]; then
      xvfb_pid="$(cat "$prefix/vlm-xvfb.pid")"
      kill "$xvfb_pid" 2>/dev/null
      for _ in $(seq 50); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
      rm -f "$prefix/vlm-xvfb.pid" "$prefix/vlm-display"
    fi
    rm -f "$prefix/vlm-wineserver.pid"
    if [[ -d "$prefix" ]]; then
      for d in $(server_dirs); do
        rm -rf "$d"
        rmdir "$(dirname "$d")" 2>/dev/null
      done
    fi
    # Anything still running in this prefix would keep the machine busy after the suite.
    left="$(session_pids)"
    if [[ -n "$left" ]]; then
      echo "wine_env: still running after stop:" >&2
      for pid in $left; do echo "  $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2; done
      exit 1
    fi
    ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
exit 0
