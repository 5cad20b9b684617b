#!/usr/bin/env bash
# The real program against the local nginx under Xvfb: Ctrl+R on the test page runs a test
# whose result lands in speed_tests.json, and a second run against the stalling location
# fails (the page shows the unreachable message; see the page tests) and saves nothing.
#   program_speedtest_e2e.sh PROGRAM NGINX_DIR
set -euo pipefail
program="$1"
nginx="$2"
port="$(cat "$nginx/port")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime" "$scratch/data" "$scratch/config" "$scratch/tmp"
chmod 0700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=xcb VELMORA_DEV_PAGE=1
# A fresh data folder makes the update check due: to a closed loopback port, not the site.
export VELMORA_DEV_SITE="https://127.0.0.1:9"
data="$scratch/data/Corvane/Velmora"

# run PREFIX TEXT: starts the program, presses Ctrl+R, waits until the app log holds TEXT.
run() {
  VELMORA_DEV_SPEEDTEST="https://127.0.0.1:$port$1;$nginx/ca.pem" \
    timeout 150 xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash -c '
      "$0" & app=$!
      win="$(xdotool search --sync --name "^Velmora$" | head -n 1)"
      xdotool windowfocus --sync "$win" 2>/dev/null || true
      sleep 1
      xdotool key --clearmodifiers ctrl+r
      found=1
      for _ in $(seq 1200); do
        if grep -qF "$1" "$2/app_log.txt" 2>/dev/null; then found=0; break; fi
        sleep 0.1
      done
      kill -TERM "$app" 2>/dev/null || true
      wait "$app" || true
      exit $found' "$program" "$2" "$data"
}

rows() { python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$data/speed_tests.json"; }

run "" "Speed test done" || { echo "no finished test in the log"; cat "$data/app_log.txt" 2>/dev/null; exit 1; }
[[ -f "$data/speed_tests.json" ]] || { echo "speed_tests.json was not written"; exit 1; }
[[ "$(rows)" == 1 ]] || { echo "expected one saved result, found $(rows)"; exit 1; }
grep -q '"server":"London"' "$data/speed_tests.json" || { echo "the service's city was not saved"; cat "$data/speed_tests.json"; exit 1; }

run "/stall" "Speed test failed" || { echo "the stalling service did not fail the test"; cat "$data/app_log.txt"; exit 1; }
[[ "$(rows)" == 1 ]] || { echo "a failed test saved a result"; exit 1; }
echo "program speed test: one run saved, the stalled run failed and saved nothing"
