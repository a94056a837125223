#!/bin/sh
# `kalvex /CONVERT` as a user runs it: in a scratch folder with a registry of its own, the
# scene graph and Drafton registered, two real drawings and one that is not a drawing; no
# display. Checks the exit code (1: one file failed), the outputs and the log; names that are
# not plain text; a run under a file-size limit; a first run on a registry nothing has filled.
# Usage: KalvexConvertTest.sh BIN_DIR FIXTURE_DIR
set -eu
bin=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KALVEX_REGISTRY_DIR="$work/registry"
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY || true
"$bin/kalvex-regsvr" -s "$bin/libnodara.so"
"$bin/kalvex-regsvr" -s "$bin/Translators/libdrafton.so"
cp "$fixtures/dxf/AC1009_libredwg_example_r12.dxf" "$work/a.dxf"
cp "$fixtures/dxf/AC1015_ezdxf_torus_r2000.dxf" "$work/b.dxf"
echo "not a drawing" > "$work/c.dxf"
cd "$work"
status=0
"$bin/kalvex" /CONVERT '*.dxf' || status=$?
if [ "$status" -ne 1 ]; then
  echo "exit code $status, expected 1 (c.dxf fails)"; exit 1
fi
# The R12 drawing gives no unit: the line after its outcome says which was taken.
expected="[BEGIN SESSION CONVERSION *.dxf]
Converting $work/a.dxf...Succesfully Converted to  a.qmx.
a.dxf: no units in the file; millimetres assumed
Converting $work/b.dxf...Succesfully Converted to  b.qmx.
Converting $work/c.dxf...Error in reading the file.
Error loading DXF: not a DXF file
[END SESSION TRANSLATED *.dxf]"
if [ "$(cat ConvertToQMX.log)" != "$expected" ]; then
  echo "log differs:"; cat ConvertToQMX.log; exit 1
fi
for f in a.qmx b.qmx; do
  [ -s "$f" ] || { echo "$f missing"; exit 1; }
done
[ ! -e c.qmx ] || { echo "c.qmx written"; exit 1; }

# Each argument is one word, whatever bytes it holds: a blank, a Latin-1 byte.
latin1=$(printf 'pl\344n')
cp a.dxf "my plan.dxf"
cp a.dxf "$latin1.dxf"
"$bin/kalvex" /CONVERT "my plan.dxf" "$latin1.dxf" || { echo "named drawings failed"; exit 1; }
for f in "my plan.qmx" "$latin1.qmx"; do
  [ -s "$f" ] || { echo "$f missing"; exit 1; }
done

# Over the file-size limit the output cannot be written: said, and the old output kept.
echo "old" > b.qmx
touch -d '2000-01-01' b.qmx
status=0
(ulimit -f 1; "$bin/kalvex" /CONVERT b.dxf) 2>/dev/null || status=$?
if [ "$status" -ne 1 ]; then
  echo "exit code $status under a file-size limit, expected 1"; exit 1
fi
[ "$(cat b.qmx)" = "old" ] || { echo "b.qmx changed under a file-size limit"; exit 1; }

# A fresh installation: a registry that no start has filled and no kalvex-regsvr has touched.
# The run registers what a window's start registers and converts; a failure is said on standard
# error, not only in the log.
mkdir "$work/fresh" && cd "$work/fresh"
cp "$fixtures/dxf/AC1009_libredwg_example_r12.dxf" a.dxf
echo "not a drawing" > b.dxf
status=0
KALVEX_REGISTRY_DIR="$work/fresh-registry" "$bin/kalvex" /CONVERT '*.dxf' 2>stderr.txt || status=$?
[ "$status" -eq 1 ] || { echo "exit code $status on a fresh registry, expected 1 (b.dxf fails)"; exit 1; }
expected="[BEGIN SESSION CONVERSION *.dxf]
Converting $work/fresh/a.dxf...Succesfully Converted to  a.qmx.
a.dxf: no units in the file; millimetres assumed
Converting $work/fresh/b.dxf...Error in reading the file.
Error loading DXF: not a DXF file
[END SESSION TRANSLATED *.dxf]"
if [ "$(cat ConvertToQMX.log)" != "$expected" ]; then
  echo "log on a fresh registry differs:"; cat ConvertToQMX.log; exit 1
fi
grep -q "^kalvex: $work/fresh/b.dxf: Error in reading the file." stderr.txt || {
  echo "the failure is not said on standard error:"; cat stderr.txt; exit 1; }
echo "kalvex /CONVERT: ok"
