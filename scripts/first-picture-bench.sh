#!/usr/bin/env bash
# first-picture-bench.sh [MB[,MB...] [RUNS]]: the generated drawings' first shown frame in kalvex
# (29 and 50 MB unless sizes are given) beside kalvex's empty start and, when f3d is on the PATH,
# f3d's off-screen rendering of the same files (build/bench/drafton_first_picture_bench). The
# project never needs f3d and this script does not install it: without it the bench prints
# kalvex's own figures and leaves the limit against the peer undecided. Runs under a private Xvfb
# when no display is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$root/build/bench/drafton_first_picture_bench"
if [ ! -x "$bench" ]; then
  echo "build it first: ./scripts/build.sh build -DKX_BENCHMARKS=ON" >&2
  exit 2
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$bench" "$@"
fi
exec xvfb-run -a -s "-screen 0 1600x1200x24" "$bench" "$@"
