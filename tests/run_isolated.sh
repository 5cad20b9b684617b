#!/usr/bin/env bash
# Runs one test binary in its own throwaway folders:
#   XDG_RUNTIME_DIR (0700), XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR,
# with the update site on a closed loopback port.
# --xvfb: under a private X server with the xcb platform; otherwise Qt draws offscreen.
set -uo pipefail
xvfb=0
if [[ "${1:-}" == "--xvfb" ]]; then xvfb=1; shift; fi

root="$(mktemp -d "${TMPDIR:-/tmp}/vlm-test.XXXXXX")"
cleanup() { rm -rf "$root"; }
trap cleanup EXIT
mkdir -p "$root/runtime" "$root/data" "$root/config" "$root/tmp"
chmod 0700 "$root/runtime"
export XDG_RUNTIME_DIR="$root/runtime" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" TMPDIR="$root/tmp"
# The update check of a fresh data folder goes to a closed loopback port, never to the product
# site; a test that wants a site sets its own.
export VELMORA_DEV_SITE="https://127.0.0.1:9"
export QT_QPA_FONTDIR="${QT_QPA_FONTDIR:-/usr/share/fonts}"
# tools/test --case: GoogleTest writes which cases ran, so that a filter matching none is seen.
if [[ -n "${VLM_CASE_REPORT_DIR:-}" ]]; then
  export GTEST_OUTPUT="json:$VLM_CASE_REPORT_DIR/$(basename "$1")-$$.json"
fi

if ((xvfb)); then
  export QT_QPA_PLATFORM=xcb
  unset QT_QUICK_BACKEND
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
else
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
  # No GL offscreen: Qt Quick draws with its software renderer.
  [[ "$QT_QPA_PLATFORM" == offscreen ]] && export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
  "$@"
fi
