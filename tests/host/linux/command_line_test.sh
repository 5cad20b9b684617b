#!/usr/bin/env bash
# The real program's command line without any display: --help and --version are answered on
# standard output and end with 0, an unknown argument gets one line on standard error and 2.
# None of them may reach the interface (which would abort here, with no display to open).
#   command_line_test.sh PROGRAM VERSION BUILD
set -uo pipefail
program="$1" version="$2" build="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime" && chmod 0700 "$scratch/runtime"

failures=0
# check ARGS EXIT STDOUT_HAS STDERR_LINES   (ARGS split on blanks; "-": nothing on standard output)
check() {
  local args="$1" want_rc="$2" out_has="$3" err_lines="$4"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$scratch/runtime" \
    XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    timeout 30 "$program" $args >"$scratch/out" 2>"$scratch/err"
  local rc=$?
  local out err
  out="$(cat "$scratch/out")" err="$(cat "$scratch/err")"
  local n_err
  n_err=$(wc -l <"$scratch/err")
  if ((rc != want_rc)); then
    echo "FAIL [$args]: exit $rc, expected $want_rc; stderr: $err"; failures=$((failures + 1)); return
  fi
  if [[ "$out_has" == - ]]; then
    [[ -z "$out" ]] || { echo "FAIL [$args]: wrote to standard output: $out"; failures=$((failures + 1)); }
  elif [[ "$out" != *"$out_has"* ]]; then
    echo "FAIL [$args]: standard output lacks \"$out_has\": $out"; failures=$((failures + 1))
  fi
  if ((n_err != err_lines)); then
    echo "FAIL [$args]: $n_err lines on standard error, expected $err_lines: $err"; failures=$((failures + 1))
  fi
  [[ "$args" != --thme || "$err" == *'"--thme"'* ]] || { echo "FAIL [$args]: the line does not name the argument: $err"; failures=$((failures + 1)); }
}

check "--version" 0 "Velmora $version (build $build)" 0
check "--help" 0 "Usage: velmora [--hidden]" 0
check "--hidden --help" 0 "--version" 0
check "--thme" 2 - 1
check "--hidden --thme" 2 - 1

((failures == 0)) && echo PASS
exit $((failures > 0))
