#!/usr/bin/env bash
# The real program against the local nginx under Xvfb: Ctrl+R on the test page runs a test
# whose result lands in speed_tests.json, and a second run against the stalling location
# fails (the page shows the unreachable message; see the page tests) and saves nothing.
#   program_speedtest_e2e.sh PROGRAM NGINX_DIR
# The program starts no test without a connection, so the run goes into a network namespace of
# its own: loopback, a veth link holding the default route, /sys mounted afresh so that the
# program sees that namespace's links, and an nginx of its own. Where no namespace can be made,
# the machine's own network is used if it has a route, and the test is skipped (77) if not.
set -euo pipefail
program="$1"
nginx="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
skip=77

if [[ "${VLM_E2E_NETNS:-}" != 1 ]]; then
  # Root makes the namespaces directly; anyone else through a user namespace, where allowed.
  made=(unshare --net --mount --propagation private)
  [[ "$(id -u)" == 0 ]] || made=(unshare --user --map-root-user --net --mount --propagation private)
  if "${made[@]}" ip link add vlm-probe type veth peer name vlm-probe-peer 2>/dev/null; then
    VLM_E2E_NETNS=1 exec "${made[@]}" bash "${BASH_SOURCE[0]}" "$@"
  fi
  if ! ip -4 route get 192.0.2.1 >/dev/null 2>&1 && ! ip -6 route get 2001:db8::1 >/dev/null 2>&1; then
    echo "SKIP: no routed network here, and no network namespace can be made (needs root or user namespaces)"
    exit "$skip"
  fi
  echo "no network namespace can be made: the machine's own network is used"
fi

scratch="$(mktemp -d)"
own_nginx=""
cleanup() {
  [[ -n "$own_nginx" ]] && bash "$here/nginx_fixture.sh" stop "$own_nginx" >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

if [[ "${VLM_E2E_NETNS:-}" == 1 ]]; then
  mount -t sysfs sysfs /sys 2>/dev/null || echo "note: /sys could not be mounted afresh; the program reads the machine's"
  ip link set lo up
  # A veth pair: the dummy driver is not loaded everywhere (containers), veth is.
  ip link add vlm-e2e type veth peer name vlm-e2e-peer
  ip addr add 192.0.2.2/24 dev vlm-e2e
  ip link set vlm-e2e-peer up
  ip link set vlm-e2e up
  ip route add default via 192.0.2.1 dev vlm-e2e
  own_nginx="$scratch/nginx"
  bash "$here/nginx_fixture.sh" start "$own_nginx" >/dev/null
  nginx="$own_nginx"
fi
port="$(cat "$nginx/port")"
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
