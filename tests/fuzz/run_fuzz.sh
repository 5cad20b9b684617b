#!/usr/bin/env bash
# run_fuzz.sh FUZZER SEED_CORPUS SECONDS: a bounded libFuzzer run on a scratch copy of the corpus.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$2"/. "$work/"
"$1" -max_total_time="$3" -max_len=4096 -timeout=10 -rss_limit_mb=2048 "$work" 2>&1 | tail -n 5
