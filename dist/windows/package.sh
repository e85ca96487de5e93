#!/usr/bin/env bash
# package.sh BUILD: from a Windows build's bezierview.exe and bezierplot.exe, the installer
# BUILD/bezierview-VERSION-setup.exe (NSIS) and the zip BUILD/bezierview-VERSION-windows.zip
# of the two programs with the README and the licence.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
for program in bezierview.exe bezierplot.exe; do
    [ -f "$build/$program" ] || { echo "package.sh: $build/$program is not built (make windows)" >&2; exit 1; }
done
version=$(sed -n 's/^project(bezierview VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
setup=$build/bezierview-$version-setup.exe
zip=$build/bezierview-$version-windows.zip

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/bezierview-$version"
cp "$build/bezierview.exe" "$build/bezierplot.exe" "$source/README.md" "$source/LICENSE" \
    "$stage/bezierview-$version/"
x86_64-w64-mingw32-strip "$stage/bezierview-$version/"*.exe
rm -f "$zip"
(cd "$stage" && zip -q -r -X "$zip" "bezierview-$version")

makensis -V2 -DVERSION="$version" -DPROGRAMS="$stage/bezierview-$version" \
    -DDOCS="$stage/bezierview-$version" -DOUTFILE="$setup" "$here/bezierview.nsi"
echo "$setup"
echo "$zip"
