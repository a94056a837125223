#!/bin/sh
# The Debian package made by `cpack -G DEB` from the install rules: it holds the program folder,
# the commands, the desktop's files and the manual pages, depends on the libraries it links, and
# lintian finds no error in it (its warnings are printed). Skipped (77) where cpack, dpkg-deb,
# dpkg-shlibdeps, file or lintian is missing.
# Usage: KalvexPackageTest.sh CPACK BUILD_DIR
set -eu
cpack=$1
build=$2
for tool in "$cpack" dpkg-deb dpkg-shlibdeps file lintian; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/*.deb)
[ -f "$deb" ] || fail "cpack made no package"

dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents"
for f in ./usr/bin/kalvex ./usr/bin/kalvex-thumbnailer ./usr/lib/kalvex/kalvex \
    ./usr/lib/kalvex/libnodara.so ./usr/lib/kalvex/Translators/libdrafton.so \
    ./usr/lib/kalvex/Translators/libtrelix.so ./usr/lib/kalvex/trelix-reader \
    ./usr/lib/kalvex/Help/Index.html ./usr/share/applications/kalvex.desktop \
    ./usr/share/thumbnailers/kalvex.thumbnailer ./usr/share/man/man1/kalvex.1.gz \
    ./usr/share/icons/hicolor/48x48/apps/kalvex.png ./usr/share/doc/kalvex/copyright; do
  grep -qx -- "$f" "$work/contents" || fail "the package lacks $f"
done
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libqt6widgets6 libgsf-1-114; do
  echo "$depends" | grep -q "$library" || fail "the package does not depend on $library: $depends"
done

# Its findings go to standard output, its own complaints (being run as root) to standard error.
status=0
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" || status=$?
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then
  fail "lintian finds errors in $(basename "$deb")"
fi
[ "$status" -eq 0 ] || { cat "$work/lintian.err"; fail "lintian exited with $status"; }
echo "package: ok"
