#!/bin/sh
# `kalvex /CONVERT` with several workers against one worker over every fixture drawing, and one
# worker converting them all against a fresh process for each: the same .qmx bytes (but for the
# import time stamps) and the same log entries in the same order. Then
# the failures one worker must not spread: a FIFO nobody writes is refused before any worker
# opens it (ctest's timeout catches a run it holds), a name that matches nothing is an error, and
# a run where the translator cannot be loaded (a small address-space limit) logs each drawing
# whole with why.
# Usage: KalvexParallelConvertTest.sh BIN_DIR FIXTURE_DIR
set -eu
bin=$(cd "$1" && pwd)
fixtures=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KALVEX_REGISTRY_DIR="$work/registry"
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY || true
"$bin/kalvex-regsvr" -s "$bin/libnodara.so"
"$bin/kalvex-regsvr" -s "$bin/Translators/libdrafton.so"

mkdir "$work/src" "$work/one" "$work/many" "$work/fresh"
for f in "$fixtures"/dxf/* "$fixtures"/dwg/* "$fixtures"/sat/* "$fixtures"/made/*.dxf; do
  cp "$f" "$work/src/"
done
echo "not a drawing" > "$work/src/broken.dxf"
before=$(date +%s)
(cd "$work/one" && "$bin/kalvex" /CONVERT /JOBS 1 "$work/src/*" 2>/dev/null) || true
(cd "$work/many" && "$bin/kalvex" /CONVERT /JOBS 6 "$work/src/*" 2>/dev/null) || true
(cd "$work/fresh" && "$bin/kalvex" /CONVERT /JOBS 6 /PERWORKER 1 "$work/src/*" 2>/dev/null) || true
after=$(date +%s)
for other in many fresh; do
  if ! cmp -s "$work/one/ConvertToQMX.log" "$work/$other/ConvertToQMX.log"; then
    echo "the logs of one worker and of the $other run differ:"
    diff "$work/one/ConvertToQMX.log" "$work/$other/ConvertToQMX.log" | head -20
    exit 1
  fi
done
grep -q "Succesfully Converted to  AC1015_ezdxf_torus_r2000.qmx." "$work/one/ConvertToQMX.log" || {
  echo "the torus was not converted:"; cat "$work/one/ConvertToQMX.log"; exit 1; }
# Bytes may differ only inside time stamps (seconds, 32 bits) of this run.
for other in many fresh; do
python3 - "$work/one" "$work/$other" "$before" "$after" <<'PY'
import os, struct, sys
one, many, lo, hi = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
names = sorted(n for n in os.listdir(one) if n.endswith(".qmx"))
assert names == sorted(n for n in os.listdir(many) if n.endswith(".qmx")), "different outputs"
assert len(names) > 30, names
def stamp(b, i):
    # some 4-byte window over byte i that reads as a time of this run
    for s in range(max(0, i - 3), min(i, len(b) - 4) + 1):
        if lo <= struct.unpack_from("<I", b, s)[0] <= hi:
            return s
    return None
for n in names:
    a = open(os.path.join(one, n), "rb").read()
    b = open(os.path.join(many, n), "rb").read()
    assert len(a) == len(b), n + ": sizes differ"
    i = 0
    while i < len(a):
        if a[i] != b[i]:
            s = stamp(a, i)
            assert s is not None and s == stamp(b, i), "%s: byte %d differs outside a time stamp" % (n, i)
            i = s + 4
        else:
            i += 1
PY
done

# A FIFO costs nothing but its own entry, at once, whatever the time budget (the default's
# 600 s); a plain name without a file is an error.
mkdir "$work/hang" && cd "$work/hang"
cp "$fixtures/dxf/AC1009_libredwg_example_r12.dxf" a.dxf
mkfifo b.dxf
cp a.dxf c.dxf
status=0
"$bin/kalvex" /CONVERT /JOBS 2 '*.dxf' nothing-here.dxf 2>stderr.txt || status=$?
[ "$status" -eq 1 ] || { echo "exit code $status with a FIFO, expected 1"; exit 1; }
expected="[BEGIN SESSION CONVERSION *.dxf]
Converting $work/hang/a.dxf...Succesfully Converted to  a.qmx.
a.dxf: no units in the file; millimetres assumed
Converting $work/hang/b.dxf...Not converted: it is a FIFO, not a regular file.
Converting $work/hang/c.dxf...Succesfully Converted to  c.qmx.
c.dxf: no units in the file; millimetres assumed
[END SESSION TRANSLATED *.dxf]
[BEGIN SESSION CONVERSION nothing-here.dxf]
Converting $work/hang/nothing-here.dxf...No such file.
[END SESSION TRANSLATED nothing-here.dxf]"
if [ "$(cat ConvertToQMX.log)" != "$expected" ]; then
  echo "log with a FIFO differs:"; cat ConvertToQMX.log; exit 1
fi
grep -q "nothing-here.dxf: no such file" stderr.txt || { echo "missing file not said"; cat stderr.txt; exit 1; }
grep -q "b.dxf not converted: it is a FIFO" stderr.txt || { echo "FIFO not said with its file"; cat stderr.txt; exit 1; }

# Messages on standard error name their drawing.
mkdir "$work/msg" && cd "$work/msg"
echo "not a drawing" > bad.dxf
"$bin/kalvex" /CONVERT bad.dxf 2>stderr.txt || true
grep -q "^kalvex: $work/msg/bad.dxf: Error loading DXF" stderr.txt || {
  echo "the import message does not name its file:"; cat stderr.txt; exit 1; }

# A DWG of a release the reader does not read: the release is named.
cp "$fixtures/dwg/AC1009_libredwg_r11-entities-3d.dwg" early.dwg
"$bin/kalvex" /CONVERT early.dwg 2>/dev/null || true
grep -q "^Error loading DWG: DWG version AC1009 (R12 or earlier) is not read" ConvertToQMX.log || {
  echo "the release is not named:"; cat ConvertToQMX.log; exit 1; }

# Under an address-space limit the translator may not load: every entry is whole and says so.
mkdir "$work/small" && cd "$work/small"
cp "$fixtures/dxf/AC1009_libredwg_example_r12.dxf" a.dxf
cp a.dxf b.dxf
status=0
(ulimit -v 150000; "$bin/kalvex" /CONVERT '*.dxf') 2>stderr.txt || status=$?
if [ -e ConvertToQMX.log ]; then
  python3 - ConvertToQMX.log <<'PY'
import re, sys
lines = open(sys.argv[1], "rb").read().decode("latin-1").split("\n")
assert lines[-1] == "", "the log ends inside an entry"
for l in lines[:-1]:
    if l.startswith("Converting "):
        assert re.search(r"\.\.\.(Succesfully Converted to  .*\.|Error in reading the file\.|Cannot find translator\.)$", l), l
PY
fi
# Where the limit strikes depends on the machine's own libraries. The program answers a
# failed allocation of its own with a reason and exit code 1. The system's loader may give up
# inside a library's loading ("out of memory", exit 127), and a library may abort in its own
# start or the C library in its own bookkeeping (exit 134, with their own words): no program
# can catch those.
if [ "$status" -gt 1 ] && ! { [ "$status" -eq 127 ] &&
  grep -q "^out of memory$\|error while loading shared libraries" stderr.txt; } &&
  ! { [ "$status" -eq 134 ] && grep -q "Standard_OutOfMemory\|GSlice: failed to allocate\|^Fatal glibc error\|^GLib" stderr.txt; }; then
  echo "exit code $status under an address-space limit:"; cat stderr.txt; exit 1
fi
echo "kalvex /CONVERT with workers: ok"
