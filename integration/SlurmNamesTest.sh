#!/bin/bash
# shellcheck disable=SC2016 # the names below hold shell syntax that must never expand
# The cluster script run from folders, on drawings and through a program path whose names hold
# quotes, $( ), backquotes, Slurm's % patterns, blanks and line breaks, under the stand-in sbatch
# (standin/, first on PATH), which runs the job scripts here and names their output files as
# Slurm does. Every run converts its drawings; no name is ever run as a command (nothing makes
# a file named MARKER) and no job fails for its output file's name.
# Usage: SlurmNamesTest.sh BIN_DIR FIXTURE_DIR
set -eu
bin=$(cd "$1" && pwd)
fixtures=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KALVEX_REGISTRY_DIR="$work/registry"
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY || true
"$bin/kalvex-regsvr" -s "$bin/libnodara.so"
"$bin/kalvex-regsvr" -s "$bin/Translators/libdrafton.so"
export SBATCH_STANDIN_DIR="$work/sbatch"
mkdir "$SBATCH_STANDIN_DIR"
export PATH="$here/standin:$PATH"

drawing="$fixtures/dxf/AC1009_libredwg_example_r12.dxf"
folders=(
  'out"$(touch MARKER)"x'
  'tick`touch MARKER`tock'
  "quote'\$(touch MARKER)' 50%j %x %a%% done"
  $'two\nlines "$HOME" \\ end'
)
drawings=(
  'a "$(touch MARKER)".dxf'
  '50%a `touch MARKER`.dxf'
  $'line\nbreak \'$(touch MARKER)\'.dxf'
)
failed=0
for folder in "${folders[@]}"; do
  dir="$work/$folder"
  mkdir -p "$dir/drawings" "$dir/program"
  for name in "${drawings[@]}"; do
    cp "$drawing" "$dir/drawings/$name"
  done
  ln -s "$bin/kalvex" "$dir/program/kalvex"
  status=0
  (cd "$dir" && "$bin/kalvex-slurm-convert" --shard-size 2 --kalvex "$dir/program/kalvex" \
    --wait "$dir/drawings/*" >"$work/submit.out" 2>&1) || status=$?
  problem=""
  [ "$status" -eq 0 ] || problem="the run exits $status"
  for name in "${drawings[@]}"; do
    [ -s "$dir/${name%.dxf}.qmx" ] || problem="$problem; ${name%.dxf}.qmx missing"
  done
  converted=$(grep -c "Succesfully Converted" "$dir/ConvertToQMX.log" 2>/dev/null || true)
  [ "$converted" = "${#drawings[@]}" ] || problem="$problem; $converted drawings logged converted"
  if [ -n "$problem" ]; then
    echo "in the folder named [$folder]: $problem"
    cat "$work/submit.out"
    cat "$SBATCH_STANDIN_DIR/failed" 2>/dev/null || true
    failed=1
  fi
done
if [ -n "$(find "$work" -name MARKER)" ]; then
  echo "a name was run as a command:"
  find "$work" -name MARKER
  failed=1
fi
if [ -s "$SBATCH_STANDIN_DIR/failed" ]; then
  echo "jobs failed for their output files:"
  cat "$SBATCH_STANDIN_DIR/failed"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "kalvex-slurm-convert with names full of syntax: ok"
exit "$failed"
