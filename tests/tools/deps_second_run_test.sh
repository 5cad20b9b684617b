#!/usr/bin/env bash
# A second run of tools/deps.sh on a machine it has set up must call no package manager (so it
# works without network): every name it checks has to be one dpkg can report as installed.
set -euo pipefail
repo="$1"
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT
for tool in apt-get apt npm; do
  printf '#!/bin/sh\necho "called: %s $*" >> "%s/calls"\nexit 1\n' "$tool" "$stubs" > "$stubs/$tool"
  chmod +x "$stubs/$tool"
done
# npm must still be found, or the script adds nodejs and npm to its apt list.
out="$(PATH="$stubs:$PATH" bash "$repo/tools/deps.sh" 2>&1)" || { echo "$out"; echo "FAIL: deps.sh failed"; exit 1; }
if [[ -s "$stubs/calls" ]]; then
  echo "$out"; cat "$stubs/calls"; echo "FAIL: a second run called a package manager"; exit 1
fi
grep -q "deps: ready" <<<"$out" || { echo "$out"; echo "FAIL: no ready line"; exit 1; }
echo "PASS"
