#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the fuzz targets with clang's libFuzzer (into build-fuzz/, or
# $KX_FUZZ_BUILD_DIR) and runs each (every one when none is named)
# for SECONDS (default 20) from its seed corpus, if it has one, as many at once as there are
# cores. Longer by hand: scripts/fuzz.sh 600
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
# Each target runs on one core: as many run side by side as the machine has cores, and their
# reports are printed in order once all have ended.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
fuzz_one() {
  local fuzzer=$1 name=$2 work seeds
  # The run's own corpus is scratch; the committed seeds are only read.
  work=$(mktemp -d)
  seeds=$(find "$root" -path "$root/build*" -prune -o -type d -path "*/fuzz/corpus/$name" -print | head -n 1)
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      "$work" ${seeds:+"$seeds"} >"$logs/$name.log" 2>&1; then
    touch "$logs/$name.failed"
  fi
  rm -rf "$work"
}
names=()
for fuzzer in "$root/$build"/fuzz/*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzz: $name for ${seconds}s"
  names+=("$name")
  fuzz_one "$fuzzer" "$name" &
done
wait
status=0
for name in "${names[@]}"; do
  if [ -e "$logs/$name.failed" ]; then
    echo "fuzz: $name FAILED"
    tail -n 60 "$logs/$name.log"
    status=1
  else
    echo "fuzz: $name $(grep -E '^stat::number_of_executed_units' "$logs/$name.log" || true)"
  fi
done
exit $status
