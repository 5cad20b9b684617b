#!/usr/bin/env bash
# tools/run-app without a display, ended with SIGTERM or SIGHUP: the program it started and its
# private Xvfb end with it (an orphan would catch the next run's activation instead).
# The script runs from a copy whose set-up and build steps do nothing and whose program is a
# stand-in that records its process and display.
set -uo pipefail
repo="$1"
t="$(mktemp -d)"
cleanup() {
  for f in "$t"/app.pid "$t"/xvfb.pid; do [[ -f "$f" ]] && kill -KILL "$(cat "$f")" 2>/dev/null; done
  rm -rf "$t"
}
trap cleanup EXIT
mkdir -p "$t/tools" "$t/build/bin"
cp "$repo/tools/run-app" "$t/tools/run-app"
printf '#!/bin/sh\nexit 0\n' >"$t/tools/deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$t/tools/build.sh"
cat >"$t/build/bin/velmora" <<STUB
#!/bin/sh
echo "\$DISPLAY" >"$t/display"
echo \$\$ >"$t/app.pid"
exec sleep 600
STUB
chmod +x "$t/tools/run-app" "$t/build/bin/velmora"

alive() { kill -0 "$1" 2>/dev/null && [[ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]]; }
# gone PID: true once the process has ended (checked for up to 20 s).
gone() {
  for _ in $(seq 200); do alive "$1" || return 0; sleep 0.1; done
  return 1
}

failures=0
# (SIGINT cannot be tried here: a job started in the background of a script ignores it.)
for signal in TERM HUP; do
  rm -f "$t/app.pid" "$t/display" "$t/xvfb.pid"
  # setsid: a signal of our own choosing reaches only the script, as when a user kills it.
  env -u DISPLAY -u WAYLAND_DISPLAY VELMORA_BUILD_DIR="$t/build" setsid bash "$t/tools/run-app" --hidden &
  script=$!
  for _ in $(seq 300); do [[ -s "$t/app.pid" && -s "$t/display" ]] && break; sleep 0.1; done
  if [[ ! -s "$t/app.pid" ]]; then
    echo "FAIL ($signal): the program was not started"; failures=$((failures + 1)); kill -KILL "$script"; continue
  fi
  app="$(cat "$t/app.pid")"
  display="$(cat "$t/display")"
  xvfb="$(pgrep -P "$script" -x Xvfb | head -n 1)"
  [[ -n "$xvfb" ]] && echo "$xvfb" >"$t/xvfb.pid"
  kill -"$signal" "$script"
  gone "$script" || { echo "FAIL ($signal): run-app did not end"; failures=$((failures + 1)); }
  gone "$app" || { echo "FAIL ($signal): the program outlived run-app"; failures=$((failures + 1)); }
  if [[ -z "$xvfb" ]]; then
    echo "FAIL ($signal): no X server found for $display"; failures=$((failures + 1))
  else
    gone "$xvfb" || { echo "FAIL ($signal): Xvfb outlived run-app"; failures=$((failures + 1)); }
  fi
done
((failures == 0)) && echo PASS
exit $((failures > 0))
