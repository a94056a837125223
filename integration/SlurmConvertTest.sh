#!/bin/bash
# The cluster conversion through a real one-node Slurm of its own: munged, slurmctld and slurmd
# configured in a scratch folder on this machine (no systemd, no cgroups). The fixtures are
# converted as a job array of shards; one shard's run is killed mid-shard and must be run again
# to a whole result: the merged log equals a local run's, entry for entry. A second submission
# converts nothing again. Exits 77 (skipped) where the daemons cannot start here.
# Usage: SlurmConvertTest.sh BIN_DIR FIXTURE_DIR
set -eu
bin=$(cd "$1" && pwd)
fixtures=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
cleanup() {
  local status=$?
  bash "$here/OneNodeSlurm.sh" stop "$work/slurm" || true
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work" || true; }
  exit "$status"
}
trap cleanup EXIT
export KALVEX_REGISTRY_DIR="$work/registry"
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY || true
"$bin/kalvex-regsvr" -s "$bin/libnodara.so"
"$bin/kalvex-regsvr" -s "$bin/Translators/libdrafton.so"

status=0
SLURM_CONF=$(bash "$here/OneNodeSlurm.sh" start "$work/slurm") || status=$?
if [ "$status" -eq 77 ]; then
  echo "SKIPPED: the one-node Slurm cannot run here (see above)"
  exit 77
fi
[ "$status" -eq 0 ] || exit "$status"
export SLURM_CONF

mkdir "$work/src" "$work/local" "$work/shared"
for f in "$fixtures"/dxf/* "$fixtures"/dwg/* "$fixtures"/sat/*; do cp "$f" "$work/src/"; done
echo "not a drawing" > "$work/src/broken.dxf"
(cd "$work/local" && "$bin/kalvex" /CONVERT /JOBS 2 "$work/src/*" 2>/dev/null) || true

# Shards of 12 drawings, one worker each; shard 2 (its log is plan.1.log: the logs count from 0)
# is killed once it has logged its first drawing, so in its middle. A worker going on from
# drawing to drawing converts a small one in a few milliseconds, too fast to be caught between
# two looks: the shards run through a program that gives each drawing a worker of its own, which
# takes a process start.
printf '#!/bin/sh\nfirst=$1\nshift\nexec %s "$first" /PERWORKER 1 "$@"\n' "'$bin/kalvex'" \
  >"$work/kalvex-each"
chmod +x "$work/kalvex-each"
cd "$work/shared"
"$bin/kalvex-slurm-convert" --kalvex "$work/kalvex-each" --shard-size 12 --jobs 1 --wait \
  "$work/src/*" >"$work/submit.out" 2>&1 &
submit=$!
killed=0
for _ in $(seq 1 6000); do
  plan=$(ls -d "$work"/shared/.kalvex-slurm/*/plan 2>/dev/null | head -1)
  if [ -n "$plan" ] && [ -f "$plan.1.log" ] && [ "$(grep -ac '^#' "$plan.1.log")" -ge 1 ]; then
    shard_pid=$(pgrep -f -x ".*/kalvex /CONVERT /PERWORKER 1 /TIMEOUT 600 /JOBS 1 /SHARD $plan 2" |
      head -1 || true)
    if [ -n "$shard_pid" ]; then
      kill -KILL "$shard_pid"
      killed=1
      break
    fi
  fi
  kill -0 "$submit" 2>/dev/null || break
  sleep 0.02
done
status=0
wait "$submit" || status=$?
[ "$killed" -eq 1 ] || { echo "no shard was caught mid-way"; cat "$work/submit.out"; exit 1; }
run=$(dirname "$plan")
grep -q "shard 2 stopped (try 1" "$run/task-2.out" || {
  echo "shard 2 was not run again:"; cat "$run/task-2.out"; exit 1; }
[ "$status" -eq 1 ] || { echo "the merge exit $status, expected 1 (broken.dxf)"; cat "$work/submit.out"; exit 1; }
# The kill can land after a drawing's output was renamed into place and before its entry was
# logged: the rerun then skips that output as newer, as promised. Such an entry counts as the
# local run's conversion; every other entry must be the same.
sed -E 's/\.\.\.Skipped because (.*) is newer\.$/...Succesfully Converted to  \1./' ConvertToQMX.log \
  >"$work/merged-as-converted.log"
if ! cmp -s "$work/local/ConvertToQMX.log" "$work/merged-as-converted.log"; then
  echo "the merged log differs from a local run's:"
  diff "$work/local/ConvertToQMX.log" ConvertToQMX.log | head -20
  exit 1
fi
[ "$(grep -c "is newer." ConvertToQMX.log)" -le 1 ] || {
  echo "more than the killed drawing was skipped:"; grep "is newer." ConvertToQMX.log; exit 1; }
for f in "$work"/local/*.qmx; do
  [ -s "$(basename "$f")" ] || { echo "$(basename "$f") missing"; exit 1; }
done

# The same command again converts nothing: every drawing is skipped or fails as before.
cp ConvertToQMX.log first.log
stamps=$(ls -l --time-style=+%s.%N *.qmx | md5sum)
status=0
"$bin/kalvex-slurm-convert" --shard-size 12 --jobs 1 --wait "$work/src/*" >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || { echo "the second run exit $status, expected 1"; exit 1; }
second=$(tail -c +$(( $(stat -c %s first.log) + 1 )) ConvertToQMX.log)
if echo "$second" | grep -q "Succesfully Converted"; then
  echo "the second submission converted again:"; echo "$second" | grep Succesfully | head; exit 1
fi
[ "$(echo "$second" | grep -c "is newer.")" -ge 40 ] || { echo "second run:"; echo "$second"; exit 1; }
[ "$stamps" = "$(ls -l --time-style=+%s.%N *.qmx | md5sum)" ] || { echo "outputs were rewritten"; exit 1; }
echo "kalvex-slurm-convert through Slurm: ok"
