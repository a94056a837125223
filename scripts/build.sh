#!/usr/bin/env bash
# build.sh DIR [--target TARGET] [cmake options...]: configures (once) and builds the tree into
# DIR, every target or only TARGET and what it needs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
target=()
if [ "${1:-}" = "--target" ]; then
  target=(--target "$2")
  shift 2
fi
cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$root/$dir" -j "$jobs" "${target[@]}"
