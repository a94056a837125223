#!/bin/sh
# The installation as a user gets it: `cmake --install` into a scratch prefix (its name with a
# blank), then the installed commands alone, with a registry nothing has filled, no display and
# the current folder elsewhere: --help and --version, `kalvex /CONVERT` of a DXF drawing and a
# STEP model, and previews by the thumbnailer, first on a registry of its own. Also checked: the
# program folder and the commands' links, run paths that name only $ORIGIN, a registry that
# names the installed libraries, the launcher's icon at every theme size, the thumbnailer entry's
# command and the manual pages.
# Usage: KalvexInstallTest.sh CMAKE BUILD_DIR DXF STEP VERSION
set -eu
cmake=$1
build=$2
dxf=$3
step=$4
version=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

prefix="$work/installed kalvex"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"; fail "cmake --install failed"; }
program="$prefix/lib/kalvex"

# The program folder as the program finds it beside its real executable.
for f in kalvex kalvex-thumbnailer kalvex-regsvr kalvex-cadinfo kalvex-container \
    kalvex-slurm-convert trelix-reader; do
  [ -f "$program/$f" ] && [ -x "$program/$f" ] || fail "$program/$f is not an installed program"
done
for f in libnodara.so libkxplatform.so libkxcadkit.so Translators/libdrafton.so \
    Translators/libtrelix.so Help/Index.html Help/QuickStart.html Help/FAQ.html tips.txt; do
  [ -s "$program/$f" ] || fail "$program/$f is missing"
done

# The commands a user types: relative links into the program folder, each with its manual page.
for command in kalvex kalvex-thumbnailer kalvex-cadinfo kalvex-slurm-convert; do
  link="$prefix/bin/$command"
  [ -L "$link" ] || fail "$link is no link"
  case $(readlink "$link") in
    /*) fail "$link points at an absolute path" ;;
  esac
  [ "$(readlink -f "$link")" = "$(readlink -f "$program/$command")" ] ||
    fail "$link does not lead to the program folder's $command"
  page="$prefix/share/man/man1/$command.1.gz"
  gzip -t "$page" 2>/dev/null || fail "no manual page $page"
  gzip -dc "$page" | grep -q "^\.TH" || fail "$page is no manual page"
done

# Every ELF file finds its neighbours through $ORIGIN alone, never through the build folder.
outside=$(find "$prefix" -type f | while IFS= read -r f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  readelf -d "$f" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p' | tr ':' '\n' |
    grep -v -e '^\$ORIGIN$' -e '^\$ORIGIN/' | sed "s|^|$f: |"
done)
[ -z "$outside" ] || fail "run paths beside \$ORIGIN: $outside"

# The launcher entry names an icon the hicolor theme holds at the toolbar's sizes, and a command
# that is installed; so does the thumbnailer entry.
entry="$prefix/share/applications/kalvex.desktop"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -n "$icon" ] || fail "the launcher entry names no icon"
themes="$prefix/share/icons/hicolor"
[ -s "$themes/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
for size in 16 24 32 48 64; do
  png="$themes/${size}x${size}/apps/$icon.png"
  [ "$(head -c 4 "$png" 2>/dev/null | od -An -c | tr -d ' ')" = '211PNG' ] || fail "no PNG $png"
  width=$(od -An -tu4 --endian=big -j16 -N4 "$png" | tr -d ' ')
  [ "$width" = "$size" ] || fail "$png is $width pixels wide"
done
exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$prefix/bin/$exec" ] || fail "the launcher runs $exec, which is not installed"
thumbnailer=$(sed -n 's/^TryExec=//p' "$prefix/share/thumbnailers/kalvex.thumbnailer")
[ -x "$prefix/bin/$thumbnailer" ] || fail "the thumbnailer entry's $thumbnailer is not installed"
for f in kalvex-qmx.xml kalvex-models.xml; do
  [ -s "$prefix/share/mime/packages/$f" ] || fail "no MIME type $f"
done

# From here on: no display, a registry no start has filled, a folder away from the build.
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/config"
export KALVEX_REGISTRY_DIR="$work/registry"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM || true
mkdir "$work/run" "$HOME"
cd "$work/run"

"$prefix/bin/kalvex" --help >help.txt || fail "kalvex --help exited with $?"
for word in 'Usage: kalvex' /CONVERT /JOBS /TIMEOUT KALVEX_REGISTRY_DIR; do
  grep -q -- "$word" help.txt || { cat help.txt; fail "kalvex --help does not say $word"; }
done
[ "$("$prefix/bin/kalvex" --version)" = "Kalvex $version" ] || fail "kalvex --version says" \
  "$("$prefix/bin/kalvex" --version)"

# The file manager may ask for a preview before the program ever started: the thumbnailer
# reads through a registry of its own that nothing filled.
cp "$dxf" plan.dxf
cp "$step" part.step
KALVEX_REGISTRY_DIR="$work/thumbnail-registry" "$prefix/bin/kalvex-thumbnailer" -s 64 \
  plan.dxf first.png || fail "kalvex-thumbnailer on a fresh registry exited with $?"
[ "$(od -An -tu4 --endian=big -j16 -N4 first.png | tr -d ' ')" = 64 ] ||
  fail "the first preview is no 64-pixel PNG"

status=0
"$prefix/bin/kalvex" /CONVERT plan.dxf part.step 2>stderr.txt || status=$?
[ "$status" -eq 0 ] || { cat stderr.txt ConvertToQMX.log; fail "kalvex /CONVERT exited with $status"; }
expected="[BEGIN SESSION CONVERSION plan.dxf]
Converting $work/run/plan.dxf...Succesfully Converted to  plan.qmx.
plan.dxf: no units in the file; millimetres assumed
[END SESSION TRANSLATED plan.dxf]
[BEGIN SESSION CONVERSION part.step]
Converting $work/run/part.step...Succesfully Converted to  part.qmx.
[END SESSION TRANSLATED part.step]"
[ "$(cat ConvertToQMX.log)" = "$expected" ] || { cat ConvertToQMX.log; fail "the log differs"; }
for f in plan.qmx part.qmx; do
  [ -s "$f" ] || fail "$f missing"
done

# What the run registered is the installation's, not the build's.
libraries=$(cat "$KALVEX_REGISTRY_DIR"/*.reg | grep -o '"/[^"]*\.so"' | tr -d '"' | sort -u)
for library in libnodara.so Translators/libdrafton.so Translators/libtrelix.so; do
  echo "$libraries" | grep -qx "$program/$library" || {
    echo "$libraries"; fail "the registry does not name the installed $library"; }
done
echo "$libraries" | grep -v "^$program/" && fail "the registry names libraries outside $program"

for model in plan.dxf part.step plan.qmx; do
  rm -f preview.png
  "$prefix/bin/kalvex-thumbnailer" -s 64 "$model" preview.png ||
    fail "kalvex-thumbnailer $model exited with $?"
  [ "$(od -An -tu4 --endian=big -j16 -N4 preview.png | tr -d ' ')" = 64 ] ||
    fail "the preview of $model is no 64-pixel PNG"
done
echo "installed kalvex: ok"
