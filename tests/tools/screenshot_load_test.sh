#!/usr/bin/env bash
# tools/screenshot on a machine whose every core is busy: the picture waits for the shown page's
# first frame, so the page is drawn (its part of the window is not one flat colour) however
# late that frame comes.
#   screenshot_load_test.sh REPO BUILD_DIR PYTHON
set -uo pipefail
repo="$1" build="$2" python="$3"
t="$(mktemp -d)"
loops=()
cleanup() {
  for pid in ${loops[@]+"${loops[@]}"}; do kill "$pid" 2>/dev/null; done
  rm -rf "$t"
}
trap cleanup EXIT

# Two busy loops per core.
for _ in $(seq $((2 * $(nproc)))); do
  bash -c 'while :; do :; done' &
  loops+=($!)
done

failures=0
# The live page (its blocks have entrances); the region right of the sidebar at 1120x760.
for page in 0; do
  out="$t/page-$page.png"
  if ! VELMORA_BUILD_DIR="$build" bash "$repo/tools/screenshot" --size 1120x760 --theme dark --settle-ms 0 \
    --page "$page" "$out" >"$t/log" 2>&1; then
    echo "FAIL page $page: screenshot failed: $(tail -n 5 "$t/log")"; failures=$((failures + 1)); continue
  fi
  read -r share colours < <("$python" "$repo/tests/tools/png_region.py" "$out" 0.3 0.05 0.95 0.95)
  echo "page $page: $share of the page area differs from its commonest colour ($colours colours)"
  # A page drawn has text, cards and icons on its background; a blank one has next to nothing.
  if ! awk -v s="$share" 'BEGIN { exit !(s > 0.02) }'; then
    echo "FAIL page $page: the page area is one flat colour"; failures=$((failures + 1))
  fi
done
((failures == 0)) && echo PASS
exit $((failures > 0))
