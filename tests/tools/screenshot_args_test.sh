#!/usr/bin/env bash
# tools/screenshot's arguments: mistakes are refused with exit 2 and a message before anything
# is built or started, and --help prints the usage. Runs in an empty folder, so that a
# mistyped option's value taken as the output name would show as a file there.
set -uo pipefail
repo="$1"
t="$(mktemp -d)"
trap 'rm -rf "$t"' EXIT
cd "$t" || exit 1

failures=0
# check "ARGS" EXIT MESSAGE_HAS STREAM   (ARGS split on blanks)
check() {
  local rc
  bash "$repo/tools/screenshot" $1 >"$t/.out" 2>"$t/.err"
  rc=$?
  local text
  if [[ "$4" == out ]]; then text="$(cat "$t/.out")"; else text="$(cat "$t/.err")"; fi
  if ((rc != $2)); then echo "FAIL [$1]: exit $rc, expected $2: $(cat "$t/.err")"; failures=$((failures + 1)); fi
  if [[ "$text" != *"$3"* ]]; then echo "FAIL [$1]: $4 lacks \"$3\": $text"; failures=$((failures + 1)); fi
  if grep -q "unbound variable" "$t/.err"; then echo "FAIL [$1]: $(cat "$t/.err")"; failures=$((failures + 1)); fi
  local made
  made="$(ls "$t")"
  if [[ -n "$made" ]]; then echo "FAIL [$1]: wrote $made"; failures=$((failures + 1)); rm -rf "${t:?}"/*; fi
}

check "--thme dark shot.png" 2 "unknown option --thme" err
check "--theme dark shot.png --size" 2 "--size needs a value" err
check "--size 800x760 --page" 2 "--page needs a value" err
check "first.png second.png" 2 "two output names" err
check "--settle-ms soon shot.png" 2 "bad --settle-ms" err
check "--theme dusk shot.png" 2 "bad --theme" err
check "--tab two shot.png" 2 "--tab takes a count" err
check "--keys-wait-ms later shot.png" 2 "bad --keys-wait-ms" err
check "--help" 0 "usage: tools/screenshot [--size WxH]" out
check "" 2 "usage: tools/screenshot" err

((failures == 0)) && echo PASS
exit $((failures > 0))
