#!/usr/bin/env bash
# check-format.sh [--fix]: every C and C++ source of the checkout laid out as the root's
# .clang-format says. Prints the files that differ and exits 1 when one does; --fix rewrites them.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2
tool=$(command -v clang-format-14 || command -v clang-format) || {
  echo "check-format: clang-format is not installed" >&2
  exit 2
}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$tool" -i
  exit 0
fi
differ=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$tool" --dry-run 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$differ" ]; then
  echo "These files differ from .clang-format (scripts/check-format.sh --fix lays them out):"
  echo "$differ"
  exit 1
fi
echo "every source file is laid out as .clang-format says"
