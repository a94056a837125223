#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds and runs every test: the normal build,
# then the library tests again built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"

# No test may touch the user's own registry.
export KALVEX_REGISTRY_DIR=$(mktemp -d)
trap 'rm -rf "$KALVEX_REGISTRY_DIR"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_TESTS=ON -DKX_BENCHMARKS=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

"$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_TESTS=ON -DKX_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -L library

# A short fuzzing run of every fuzz target; longer by hand with scripts/fuzz.sh SECONDS.
"$root/scripts/fuzz.sh" "${KX_FUZZ_SECONDS:-20}"
