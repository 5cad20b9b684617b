#!/usr/bin/env bash
# The C++ sources match .clang-format: clang-format in dry-run mode over every C++ file of the
# source tree, naming each file that differs and the command that formats them.
#   format_test.sh CLANG_FORMAT SOURCE_DIR
#   format_test.sh --self-test CLANG_FORMAT    (a file that differs is caught, a formatted one passes)
set -uo pipefail

# check CLANG_FORMAT ROOT FILE...: lists the files that differ; exit 1 when there are any.
check() {
  local tool="$1" root="$2"
  shift 2
  # One run over all files (a start per file costs minutes on a busy machine); each finding
  # begins with the file's path.
  local report
  report="$(cd "$root" && "$tool" --dry-run --Werror "$@" 2>&1 >/dev/null)"
  local differ=()
  mapfile -t differ < <(grep -E '^[^:]+:[0-9]+:[0-9]+: (error|warning):' <<<"$report" | cut -d: -f1 | sort -u)
  # A failure that names no file (clang-format itself failed) must not pass either.
  if ((${#differ[@]} == 0)) && [[ -n "$report" ]]; then
    echo "clang-format failed: $report"
    return 1
  fi
  ((${#differ[@]} == 0)) && return 0
  echo "These files differ from .clang-format:"
  printf '  %s\n' "${differ[@]}"
  echo "Format them from the repository root with:"
  echo "  $tool -i ${differ[*]}"
  return 1
}

if [[ "${1:-}" == --self-test ]]; then
  tool="$2"
  dir="$(mktemp -d)"
  trap 'rm -rf "$dir"' EXIT
  cp "$(dirname "${BASH_SOURCE[0]}")/../../.clang-format" "$dir/"
  printf 'int  f( int a ){return a+1;}\n' >"$dir/bad.cpp"
  printf 'int f(int a) { return a + 1; }\n' >"$dir/good.cpp"
  out="$(check "$tool" "$dir" good.cpp bad.cpp)" && { echo "FAIL: a misformatted file passed"; exit 1; }
  grep -q "^  bad.cpp$" <<<"$out" && grep -q -- "-i bad.cpp$" <<<"$out" ||
    { echo "FAIL: the message does not name bad.cpp and its fix: $out"; exit 1; }
  grep -q "good.cpp" <<<"$out" && { echo "FAIL: a formatted file was named: $out"; exit 1; }
  check "$tool" "$dir" good.cpp || { echo "FAIL: a formatted file failed"; exit 1; }
  echo PASS
  exit 0
fi

tool="$1" root="$2"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git -C "$root" ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.cc')
else
  mapfile -t files < <(cd "$root" && find app engine host tests bench tools -name '*.cpp' -o -name '*.h' -o -name '*.cc')
fi
((${#files[@]})) || { echo "FAIL: no C++ files found under $root"; exit 1; }
# Files deleted in the working tree but still in the index are skipped.
present=()
for f in "${files[@]}"; do [[ -f "$root/$f" ]] && present+=("$f"); done
check "$tool" "$root" "${present[@]}" || exit 1
echo "PASS: ${#present[@]} files match .clang-format"
