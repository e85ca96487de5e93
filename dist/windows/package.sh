#!/usr/bin/env bash
# package.sh BUILD: from a Windows build's programs, the installer
# BUILD/bezierview-VERSION-setup.exe (NSIS) and the zip BUILD/bezierview-VERSION-windows.zip
# of the three programs with the Windows README and the licence (as text files of Windows,
# lines ending in CR LF).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
for program in bezierview.exe beziervieww.exe bezierplot.exe; do
    [ -f "$build/$program" ] || { echo "package.sh: $build/$program is not built (make windows)" >&2; exit 1; }
done
icon=$build/resources/bezierview.ico
[ -f "$icon" ] || { echo "package.sh: $icon is not built (make windows)" >&2; exit 1; }
version=$(sed -n 's/^project(bezierview VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
homepage=$(sed -n 's/^set(BEZIER_PROJECT_URL "\([^"]*\)".*/\1/p' "$source/dist/CMakeLists.txt")
[ -n "$homepage" ] || { echo "package.sh: no BEZIER_PROJECT_URL in dist/CMakeLists.txt" >&2; exit 1; }
setup=$build/bezierview-$version-setup.exe
zip=$build/bezierview-$version-windows.zip

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/bezierview-$version
mkdir "$folder"
cp "$build/bezierview.exe" "$build/beziervieww.exe" "$build/bezierplot.exe" "$folder/"
x86_64-w64-mingw32-strip "$folder/"*.exe
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$here/README.txt" >"$folder/README.txt"
sed -e 's/$/\r/' "$source/LICENSE" >"$folder/LICENSE.txt"
rm -f "$zip"
(cd "$stage" && zip -q -r -X "$zip" "bezierview-$version")

makensis -V2 -DVERSION="$version" -DPROGRAMS="$folder" -DICON="$icon" -DHOMEPAGE="$homepage" \
    -DOUTFILE="$setup" \
    "$here/bezierview.nsi"
echo "$setup"
echo "$zip"
