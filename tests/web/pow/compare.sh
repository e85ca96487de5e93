#!/usr/bin/env bash
# pow of glibc against pow of emscripten's libc, on the arguments the programs pass: every
# pow call of the viewer's key scripts and of bezierplot's renderers on each adapter is logged
# from the native programs, and each distinct pair is evaluated by both libraries. A pair
# whose results differ in a bit fails the test. The parameter grids that bezierplot's options
# can make finer are compared too, and their differences listed (the web page runs only the
# viewer, whose grid is fixed).
# Usage: compare.sh NATIVE_BUILD_DIR
set -euo pipefail
native=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gcc -O2 -shared -fPIC -o "$work/powlog.so" "$here/powlog.c" -ldl
g++ -O2 -ffp-contract=off -o "$work/powvalues" "$here/powvalues.cpp"
NODE_PATH=/usr/share/nodejs em++ -O2 -ffp-contract=off -sNODERAWFS=1 -sSINGLE_FILE=1 \
  -o "$work/powvalues.js" "$here/powvalues.cpp"

logged() {
  POWLOG=$work/log LD_PRELOAD=$work/powlog.so "$@" >/dev/null
}
for adapter in vga ega ega64; do
  logged "$native/bezierview" --device headless --adapter "$adapter" \
    --keys "F1 Up Up PgUp Alt-F5 Ctrl-F3 Left Right Down PgDn Alt-F9 Ctrl-F1 Esc"
  for renderer in mesh dots shade cells; do
    logged "$native/bezierplot" --adapter "$adapter" --renderer "$renderer" --img "$work/x.IMG"
  done
done
sort -u "$work/log" >"$work/pairs"
rm "$work/log"
logged "$native/bezierplot" --renderer cells --ulines 70 --vlines 35 --curvestep 0.01 \
  --img "$work/x.IMG"
logged "$native/bezierplot" --renderer shade --ulines 1000 --vlines 1000 --img "$work/x.IMG"
sort -u "$work/log" >"$work/finepairs"

# Lists the pairs of a file on which the two libraries differ; 1 when there is any.
differing() {
  "$work/powvalues" "$1" >"$work/glibc"
  node "$work/powvalues.js" "$1" >"$work/emscripten"
  paste -d ' ' "$work/glibc" "$work/emscripten" |
    awk '$3 != $9 {print "  pow(" $4 ", " $5 "): glibc " $6 ", emscripten " $12; found = 1}
         END {exit found}'
}

pairs=$(wc -l <"$work/pairs")
echo "finer grids of bezierplot ($(wc -l <"$work/finepairs") distinct pairs), where they differ:"
differing "$work/finepairs" && echo "  nowhere"
if [ "$pairs" -lt 100 ]; then
  echo "FAIL: only $pairs distinct pow arguments logged; the logging did not take"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "the viewer and bezierplot's default grids ($pairs distinct pairs), where they differ:"
if ! differing "$work/pairs"; then
  echo "0 passed, 1 failed"
  exit 1
fi
echo "  nowhere"
echo "1 passed, 0 failed"
