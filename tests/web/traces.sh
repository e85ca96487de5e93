#!/usr/bin/env bash
# The WebAssembly programs under node against the native ones: the same key scripts on each
# adapter must give the same trace, console output and exit status, byte for byte; and
# bezierplot's renderers the same trace and screen image file.
# Usage: traces.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
set -uo pipefail
native=$1
web=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# Runs one program both ways with the same arguments (TRACE and IMG stand for files of each
# run's own) and compares everything the runs left.
compare() {
  local name=$1 program=$2
  shift 2
  local side
  for side in native web; do
    local args=()
    local a
    for a in "$@"; do
      a=${a//TRACE/$work/$side.trace}
      args+=("${a//IMG/$work/$side.IMG}")
    done
    rm -f "$work/$side.trace" "$work/$side.IMG"
    if [ "$side" = native ]; then
      "$native/$program" "${args[@]}" >"$work/$side.out" 2>"$work/$side.err" </dev/null
    else
      node "$web/node/$program.js" "${args[@]}" >"$work/$side.out" 2>"$work/$side.err" </dev/null
    fi
    echo $? >"$work/$side.status"
  done
  local differs=""
  local part
  for part in trace IMG out err status; do
    if [ -e "$work/native.$part" ] || [ -e "$work/web.$part" ]; then
      cmp -s "$work/native.$part" "$work/web.$part" || differs+=" $part"
    fi
  done
  if [ "$(cat "$work/native.status")" = 0 ] && [ ! -s "$work/native.trace" ]; then
    differs+=" (no trace written)"
  fi
  if [ -z "$differs" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name:$differs differ"
    if [[ $differs == *trace* ]]; then
      diff "$work/native.trace" "$work/web.trace" | head -8
    fi
  fi
}

scripts=(
  "F1 Up Up PgUp Alt-F5 Ctrl-F3 Esc"
  "F2 F3 F4 Left Left Down Right PgDn PgDn PgDn Alt-F1 Alt-F9 Ctrl-F7 Esc"
  "Up Up Up Up Up Up Up Up Up Up Up Up Left Left Left Left Left Left Left Left Left Esc"
  "PgUp PgUp PgUp PgUp PgUp PgUp PgUp PgUp PgUp PgUp Right Right Right Down Down Esc"
  "Alt-F5 Alt-F5 Alt-F5 Alt-F5 Alt-F5 Alt-F5 Ctrl-F1 Ctrl-F1 Ctrl-F1 Ctrl-F1 F2 F2 Esc"
  "x ; < = > H I K M P Q h p ^ f F10 Shift-F1 Home Esc"
)
for adapter in vga ega ega64; do
  for script in "${scripts[@]}"; do
    compare "bezierview $adapter '$script'" bezierview --device headless --adapter "$adapter" \
      --keys "$script" --trace TRACE
  done
  for renderer in mesh dots shade cells; do
    compare "bezierplot $adapter $renderer" bezierplot --adapter "$adapter" --renderer "$renderer" \
      --keys "Alt-F5 Alt-F5 PgUp Right" --trace TRACE --img IMG
  done
done
compare "bezierplot cells fine" bezierplot --renderer cells --ulines 70 --vlines 35 \
  --curvestep 0.01 --trace TRACE --img IMG
# The finest grid, on which the two C libraries' pow differ for two bases by one unit in the
# last place: the screen comes out the same.
compare "bezierplot shade 1000" bezierplot --renderer shade --ulines 1000 --vlines 1000 \
  --trace TRACE --img IMG
# A net file of its own, x and y off the start grid too.
printf '%s\n' 'P[0][0] = (-6.0, -4.5, 1.0)' 'P[0][1] = (-5.5, 0.5, 2.0)' \
    'P[0][2] = (-4.0, 6.0, 0.5)' 'P[1][0] = (0.5, -5.0, -1.0)' 'P[1][1] = (1.0, 1.0, 9.0)' \
    'P[1][2] = (-0.5, 4.5, 1.0)' 'P[2][0] = (5.0, -6.0, 2.5)' 'P[2][1] = (6.5, 0.0, 1.0)' \
    'P[2][2] = (4.0, 5.5, -2.0)' >"$work/net.txt"
compare "bezierview net" bezierview --device headless --net "$work/net.txt" \
  --keys "Alt-F5 F1 Right Esc" --trace TRACE
compare "bezierplot net" bezierplot --net "$work/net.txt" --renderer cells --trace TRACE --img IMG
compare "bezierview bad key" bezierview --device headless --keys "F1 Nokey" --trace TRACE
compare "bezierview bad adapter" bezierview --device headless --adapter cga --trace TRACE

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
