#!/usr/bin/env bash
# tools/test with a failing native part: the Windows part still runs, both summaries are
# printed at the end, and the exit status is 1; with both parts passing it is 0. Runs a copy
# of the script in a stand-in checkout whose two builds hold one test each.
set -uo pipefail
repo="$1"
t="$(mktemp -d)"
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/tools" "$t/cmake"
cp "$repo/tools/test" "$t/tools/test"
printf '#!/bin/sh\nexit 0\n' >"$t/tools/deps.sh"
cat >"$t/tools/build.sh" <<'STUB'
#!/bin/sh
here="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$here" -B "$VELMORA_BUILD_DIR" -G Ninja >/dev/null && cmake --build "$VELMORA_BUILD_DIR" >/dev/null
STUB
: >"$t/cmake/mingw-w64.cmake"
cat >"$t/CMakeLists.txt" <<'STUB'
cmake_minimum_required(VERSION 3.16)
project(parts LANGUAGES NONE)
enable_testing()
if(VELMORA_WIN32_CROSS)
  add_test(NAME windows_case COMMAND sh -c "exit $ENV{WINDOWS_RESULT}")
else()
  add_test(NAME native_case COMMAND sh -c "exit $ENV{NATIVE_RESULT}")
endif()
STUB

failures=0
# run NATIVE_RESULT WINDOWS_RESULT EXPECTED_EXIT
run() {
  rm -rf "$t/b-native" "$t/b-win"
  NATIVE_RESULT="$1" WINDOWS_RESULT="$2" VELMORA_BUILD_DIR="$t/b-native" VELMORA_WIN32_BUILD_DIR="$t/b-win" \
    VELMORA_SKIP_WIN32=0 VELMORA_SANITIZE_RUN=0 VELMORA_QT_WIN="$t/no-qt-win" bash "$t/tools/test" >"$t/out" 2>&1
  local rc=$?
  local summary
  summary="$(sed -n '/^== native/,$p' "$t/out")"
  if ((rc != $3)); then echo "FAIL [$1 $2]: exit $rc, expected $3"; cat "$t/out"; failures=$((failures + 1)); fi
  if ! grep -q "^== windows" <<<"$summary"; then
    echo "FAIL [$1 $2]: no summary of the Windows part after the native one"; cat "$t/out"; failures=$((failures + 1))
  fi
  grep -q "tests passed" <<<"$summary" || { echo "FAIL [$1 $2]: the summaries lack ctest's lines"; failures=$((failures + 1)); }
  if (($1)) && ! grep -q "native_case" <<<"$summary"; then
    echo "FAIL [$1 $2]: the native failure is not named at the end"; failures=$((failures + 1))
  fi
}
run 1 0 1
run 0 1 1
run 0 0 0
((failures == 0)) && echo PASS
exit $((failures > 0))
