#!/usr/bin/env bash
# A second run of tools/deps.sh on a machine it has set up must call no package manager (so it
# works without network): every name it checks has to be one dpkg can report as installed, and
# the check is one dpkg query (one per package made a ready machine wait many seconds).
set -euo pipefail
repo="$1"
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT
for tool in apt-get apt npm; do
  printf '#!/bin/sh\necho "called: %s $*" >> "%s/calls"\nexit 1\n' "$tool" "$stubs" > "$stubs/$tool"
  chmod +x "$stubs/$tool"
done
# dpkg-query answers as before, but every call is counted: the whole list is one query.
real_dpkg_query="$(command -v dpkg-query)"
printf '#!/bin/sh\necho "called" >> "%s/dpkg-queries"\nexec "%s" "$@"\n' "$stubs" "$real_dpkg_query" > "$stubs/dpkg-query"
chmod +x "$stubs/dpkg-query"
# npm must still be found, or the script adds nodejs and npm to its apt list.
out="$(PATH="$stubs:$PATH" bash "$repo/tools/deps.sh" 2>&1)" || { echo "$out"; echo "FAIL: deps.sh failed"; exit 1; }
if [[ -s "$stubs/calls" ]]; then
  echo "$out"; cat "$stubs/calls"; echo "FAIL: a second run called a package manager"; exit 1
fi
queries=$(wc -l < "$stubs/dpkg-queries")
if ((queries != 1)); then
  echo "$out"; echo "FAIL: deps.sh asked dpkg $queries times instead of once for its list"; exit 1
fi
grep -q "deps: ready" <<<"$out" || { echo "$out"; echo "FAIL: no ready line"; exit 1; }
echo "PASS"
