#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, registers the components and runs.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_TESTS=OFF -DKX_BENCHMARKS=OFF
bin="$root/build/bin"
echo "Registering $bin/libnodara.so"
"$bin/kalvex-regsvr" "$bin/libnodara.so"
echo "Registry folder: $("$bin/kalvex-regsvr" --registry-dir)"
