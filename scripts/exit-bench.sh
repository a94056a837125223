#!/usr/bin/env bash
# exit-bench.sh [MB [RUNS]]: how long `kalvex` lives on after File > Exit closed its window, on
# the path a user takes: the floor plan opened, then a generated drawing of about MB megabytes
# (50 by default) chosen from the recent files, then File > Exit by its key and Yes to the
# question. Times the window's going and the process's end. Prints every run and the worst;
# exit code 1 when the process outlived its window by more than 0.1 s in any run, 2 when
# something could not run. Uses xdotool, installed from Debian here for this benchmark only, and
# a private Xvfb when no display is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin"
megabytes=${1:-50}
runs=${2:-5}
limit=0.1

if ! command -v xdotool >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends xdotool
fi
if [ ! -x "$bin/kalvex" ]; then
  echo "build it first: ./scripts/build.sh build" >&2
  exit 2
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$megabytes" "$runs"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
drawing="$scratch/generated.dxf"
# A wavy surface of 3DFACEs in runs of 50 per layer, as the first-picture benchmark draws.
python3 - "$drawing" "$megabytes" <<'EOF'
import math, sys
path, target = sys.argv[1], float(sys.argv[2]) * 1e6
with open(path, "w") as out:
    out.write("0\nSECTION\n2\nENTITIES\n")
    row = 0
    while out.tell() < target:
        for c in range(400):
            z = lambda x, y: 5.0 * math.sin(x * 0.05) * math.cos(y * 0.05)
            out.write("0\n3DFACE\n8\nL%d\n62\n%d\n" % ((c // 50) % 8, 1 + (row + c // 50) % 255))
            for k, (x, y) in enumerate(((c, row), (c + 1, row), (c + 1, row + 1), (c, row + 1))):
                out.write("%d\n%d.0\n%d\n%d.0\n%d\n%.4f\n" % (10 + k, x, 20 + k, y, 30 + k, z(x, y)))
        row += 1
    out.write("0\nENDSEC\n0\nEOF\n")
EOF

now() { date +%s.%N; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
# Until the process has used no processor time for a second (its drawing read and drawn).
settle() {
  local before after
  before=$(cpu "$1")
  for _ in $(seq 1 120); do
    sleep 1
    after=$(cpu "$1")
    [ "$after" = "$before" ] && return 0
    before=$after
  done
  return 1
}
focus() {
  local window
  window=$(xdotool search --onlyvisible --name "Kalvex" | head -1)
  [ -n "$window" ] && xdotool windowfocus --sync "$window"
}

plan="$root/testdata/cad/dxf/AC1018_skymakerolof_floorplan.dxf"
profile="$scratch/profile"
mkdir -p "$profile"
export KALVEX_REGISTRY_DIR="$profile" XDG_CONFIG_HOME="$profile"
"$bin/kalvex-regsvr" -s "$bin/libnodara.so" >/dev/null
for translator in "$bin"/Translators/*.so; do
  "$bin/kalvex-regsvr" -s "$translator" >/dev/null
done

# Runs the program on FILE until it has settled; leaves its pid in $pid.
start() {
  "$bin/kalvex" "$1" 2>/dev/null &
  pid=$!
  if ! settle "$pid"; then
    echo "kalvex did not settle on $1" >&2
    kill "$pid" 2>/dev/null
    exit 2
  fi
  xdotool key Escape # the tip of the day
  sleep 0.5
  focus
}

# Exits by File > Exit and Yes; prints the seconds from the answer to the window's going and
# from there to the process's end.
leave() {
  xdotool key ctrl+q
  sleep 1 # "Do you really want to exit?"
  local asked closed="" ended
  asked=$(now)
  xdotool key Return
  for _ in $(seq 1 2000); do
    if [ -z "$closed" ] && [ -z "$(xdotool search --onlyvisible --name Kalvex 2>/dev/null)" ]; then
      closed=$(now)
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  ended=$(now)
  if kill -0 "$pid" 2>/dev/null; then
    echo "still running 20 s after Exit" >&2
    kill "$pid"
    exit 1
  fi
  [ -n "$closed" ] || closed=$ended
  echo "$(minus "$closed" "$asked") $(minus "$ended" "$closed")"
}

# The generated drawing enters the recent files, then the floor plan above it.
start "$drawing"
leave >/dev/null
worst=0
for run in $(seq 1 "$runs"); do
  start "$plan"
  xdotool key alt+f
  sleep 0.5
  xdotool key 2 # the generated drawing, second in the recent files
  if ! settle "$pid"; then
    echo "run $run: the recent drawing did not settle" >&2
    exit 2
  fi
  # A user looks at it, the pointer passing over the model (hover picks), and the scene
  # graph's background work ends meanwhile.
  for spot in "800 600" "900 650" "1000 500" "700 700"; do
    xdotool mousemove $spot
    sleep 1
  done
  sleep 10
  focus
  read -r closing after < <(leave)
  echo "run $run: window closed $closing s after the answer, process ended $after s after its window"
  if above "$after" "$worst"; then worst=$after; fi
done
echo "the process outlived its window by at most $worst s (limit $limit s, load $(cut -d' ' -f1 /proc/loadavg))"
if above "$worst" "$limit"; then
  exit 1
fi
