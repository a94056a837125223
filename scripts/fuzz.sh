#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the fuzz targets with clang's libFuzzer (into build-fuzz/, or
# $KX_FUZZ_BUILD_DIR) and runs each (every one when none is named)
# for SECONDS (default 20) from its seed corpus, if it has one. Longer by hand: scripts/fuzz.sh 600
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
build=${KX_FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S "$root" -B "$root/$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKX_FUZZ=ON -DKX_TESTS=OFF -DKX_BENCHMARKS=OFF >/dev/null
cmake --build "$root/$build" -j "$jobs" --target "${@:-kx_fuzzers}"
shopt -s nullglob
status=0
for fuzzer in "$root/$build"/fuzz/*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  # The run's own corpus is scratch; the committed seeds are only read.
  work=$(mktemp -d)
  seeds=$(find "$root" -path "$root/build*" -prune -o -type d -path "*/fuzz/corpus/$name" -print | head -n 1)
  echo "fuzz: $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      "$work" ${seeds:+"$seeds"} >"$work.log" 2>&1; then
    tail -n 60 "$work.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$work.log" || true
  fi
  rm -rf "$work" "$work.log"
done
exit $status
