#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds and runs every test: the layout of the
# sources against .clang-format, the normal build,
# then the library tests again built with AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short run of every fuzz target. Every stage runs even when an earlier one failed; the failures
# are listed at the end and make the exit status non-zero.
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh" || exit 1
installed=$SECONDS

# No test may touch the user's own registry.
export KALVEX_REGISTRY_DIR=$(mktemp -d)
trap 'rm -rf "$KALVEX_REGISTRY_DIR"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)

failed=()
rm -f "$root/build/Testing/Temporary/FailedOnce.log"
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
times=("$(printf '  %-16s %6s' packages "$(minutes "$installed")")")
stage() {
  local name=$1 begun=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  times+=("$(printf '  %-16s %6s' "$name" "$(minutes $((SECONDS - begun)))")")
  if [ $status -ne 0 ]; then
    failed+=("$name")
    return 1
  fi
}

normal_build() {
  "$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_TESTS=ON -DKX_BENCHMARKS=ON
}
normal_tests() {
  local temp="$root/build/Testing/Temporary"
  ctest --test-dir "$root/build" --output-on-failure -j "$jobs" && return 0
  # The window and process tests share a small machine with each other: what failed runs again
  # alone once. A test that then passes is named at the end as unsteady; one that fails again
  # fails the stage.
  cp "$temp/LastTestsFailed.log" "$temp/FailedOnce.log"
  echo "== tests: the failed ones again, one at a time"
  ctest --test-dir "$root/build" --output-on-failure --rerun-failed
}
sanitizer_build() {
  # Only what its stage runs: the library tests and the programs they load.
  "$root/scripts/build.sh" build-asan --target kx_library_tests -DCMAKE_BUILD_TYPE=Debug \
    -DKX_SANITIZE=ON -DKX_TESTS=ON -DKX_BENCHMARKS=OFF
}
sanitizer_tests() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -L library
}

stage "format" "$root/scripts/check-format.sh"
stage "build" normal_build && \
  stage "tests" normal_tests
stage "sanitizer build" sanitizer_build && stage "sanitizer tests" sanitizer_tests

# A short fuzzing run of every fuzz target; longer by hand with scripts/fuzz.sh SECONDS.
stage "fuzzing" "$root/scripts/fuzz.sh" "${KX_FUZZ_SECONDS:-20}"

failed_tests() {
  local list="$root/$1/Testing/Temporary/LastTestsFailed.log"
  [ -s "$list" ] || return 0
  echo "failed tests in $1:"
  sed 's/^/  /' "$list"
  # Each one's last words, from its last run, so a log cut to its end still says why.
  local name
  while IFS=: read -r _ name; do
    echo "-- the end of what $name printed:"
    awk -v name="$name" '
      $0 ~ ("^[0-9]+/[0-9]+ Testing: " name "$") { mine = 1; next }
      mine && /^Output:$/ { getline; reading = 1; next }
      reading && /^<end of output>$/ { exit }
      reading { lines[n++] = $0 }
      END { for (i = (n > 30 ? n - 30 : 0); i < n; i++) print "   " lines[i] }
    ' "$root/$1/Testing/Temporary/LastTest.log"
  done < "$list"
}

echo "stage times (minutes:seconds) on $jobs cores:"
printf '%s\n' "${times[@]}"
echo "  total            $(printf '%6s' "$(minutes $SECONDS)")"

once="$root/build/Testing/Temporary/FailedOnce.log"
if [ -s "$once" ]; then
  echo "unsteady tests (failed alongside the others, then passed alone or failed again):"
  sed 's/^/  /' "$once"
fi
if [ ${#failed[@]} -gt 0 ]; then
  # The failed tests again at the end, where a log cut to its last lines still names them.
  for name in "${failed[@]}"; do
    case $name in
      tests) failed_tests build ;;
      "sanitizer tests") failed_tests build-asan ;;
    esac
  done
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
