#!/usr/bin/env bash
# The program a Windows user runs: Velmora.exe from the unzip-and-run folder, with the Qt view
# and the app library, under Wine and Xvfb (the session of wine_env.sh). For each of the five
# pages one start: the first frame reaches the screen, the page is drawn (a screenshot with
# more than background in the page area), the tray icon is added, Quit from the app ends the
# process with 0; after the runs today's usage has been booked.
#   real_program_test.sh BUNDLE PREFIX HELPER OUT_DIR
# VLM_QSG_BACKEND picks Qt Quick's graphics backend (default "opengl": under Wine 8 the
# Direct3D 11 backend draws only the background, its HLSL compiler rejects Qt's shaders).
set -uo pipefail
bundle="${1:?bundle folder}" prefix="${2:?wine prefix}" helper="${3:?test helper}" out="${4:?output folder}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
[[ -f "$prefix/vlm-ready" ]] || bash "$here/wine_env.sh" start "$prefix" || exit 1
export DISPLAY="$(cat "$prefix/vlm-display")"
wine=$(command -v wine64 || command -v wine)
mkdir -p "$out"
app=""
# A failed run ends the program it started: a copy left running would make the next start a
# second copy, which only shows the first one's window and exits.
fail() {
  echo "FAIL: $*"
  [[ -n "$app" ]] && kill "$app" 2>/dev/null
  exit 1
}

# wait_for FILE PATTERN PID: true once FILE holds PATTERN; false when PID ends first.
wait_for() {
  while ! grep -q "$2" "$1" 2>/dev/null; do
    kill -0 "$3" 2>/dev/null || { grep -q "$2" "$1" 2>/dev/null; return; }
    sleep 0.2
  done
}

# A page area with only the background colour means the page was not drawn: count the pixels
# that differ from the most common colour, right of the navigation rail.
page_drawn() {
  python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat, width = 8, b"", 0
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        assert depth == 8 and colour in (2, 6), "unexpected PNG format"
        bpp = 3 if colour == 2 else 4
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
raw, stride = zlib.decompress(idat), width * bpp
rows, prev = [], bytearray(stride)
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(bytes(line)); prev = line
counts = {}
for y in range(height // 8, height * 7 // 8):
    row = rows[y]
    for x in range(width // 4, width - 8):
        px = row[x * bpp:x * bpp + 3]
        counts[px] = counts.get(px, 0) + 1
total = sum(counts.values())
other = total - max(counts.values())
print("%dx%d, %.1f%% of the page area differs from the background" % (width, height, 100.0 * other / total))
sys.exit(0 if other * 100 >= total else 1)
PY
}

backend="${VLM_QSG_BACKEND:-opengl}"
theme="${VLM_THEME:-dark}"
for page in 0 1 2 3 4; do
  log="$out/page$page.log"
  png="$out/page$page-$theme.png"
  # Emptied here, not by the start's own redirection: that runs in the background, and the
  # waits below would read the last run's lines first.
  rm -f "$png"
  : >"$log"
  VELMORA_TRACE=1 VELMORA_DEV_PAGE=$page VELMORA_DEV_THEME=$theme QSG_RHI_BACKEND=$backend \
    VELMORA_SCREENSHOT="$("$wine" winepath -w "$png" 2>/dev/null | tr -d '\r')" VELMORA_SCREENSHOT_DELAY_MS=3000 \
    "$wine" "$bundle/Velmora.exe" >"$log" 2>&1 &
  app=$!
  wait_for "$log" "engine: first frame on screen" $app || fail "page $page: no first frame on screen ($(tail -5 "$log"))"
  wait_for "$log" "host: tray icon shown" $app || fail "page $page: the tray icon was not added"
  wait_for "$log" "engine: screenshot saved" $app || fail "page $page: no screenshot ($(tail -5 "$log"))"
  page_drawn "$png" || fail "page $page: only background in the page area ($(tail -3 "$log"))"
  "$wine" "$helper" request-quit >/dev/null 2>&1 || fail "page $page: the program's window was not found"
  # A process stuck in its exit is a Quit that failed: a minute is far more than it needs.
  for _ in $(seq 300); do kill -0 $app 2>/dev/null || break; sleep 0.2; done
  kill -0 $app 2>/dev/null && fail "page $page: the process was still there a minute after Quit ($(tail -2 "$log"))"
  wait $app
  rc=$?
  ((rc == 0)) || fail "page $page: Quit ended the program with $rc"
  grep -qE '^(wine: Unhandled|Unhandled exception)' "$log" && fail "page $page: crashed"
  echo "page $page ($theme, $backend): drawn, tray icon shown, quit with 0"
done

# The meter books into today's member of usage.json (with whatever the links carried).
appdata="$("$wine" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')"
usage="$("$wine" winepath -u "$appdata\\Corvane\\Velmora\\usage.json" 2>/dev/null | tr -d '\r')"
today="$(date +%F)"
[[ -f "$usage" ]] || fail "no usage.json at $usage"
grep -q "\"$today\"" "$usage" || fail "usage.json has no member for $today: $(head -c 300 "$usage")"
echo "usage.json books $today"
echo "PASS"
