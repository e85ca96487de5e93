#!/usr/bin/env bash
# The WebAssembly viewer under node, where no web page is around it and its keys come from
# standard input: --device canvas (and auto, which has only the canvas there) says there is
# no page and ends with the graphics library's status 255, as the native viewer does for a
# device that cannot open; headless, it reads its keys from standard input as the native
# viewer does, byte for byte, whether that is /dev/null or a pipe; and its files are made
# with the permissions the native viewer gives them.
# Usage: nopage.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
set -uo pipefail
native=$1
web=$2
source "$(dirname "$0")/../e2e/lib/common.sh"
scratchfolder work nopage

nopage="bezierview: nowhere to show the graphics: no canvas (no web page around the program). Use --device headless with --keys, or run it in a terminal"
for device in canvas auto; do
  node "$web/node/bezierview.js" --device "$device" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 255 ] || fail "--device $device: status $status, not 255: $(head -c 300 "$work/err")"
  [ "$(cat "$work/err")" = "$nopage" ] || fail "--device $device: standard error says $(head -c 300 "$work/err")"
  grep -qF "BGI Error: Graphics not initialized" "$work/out" || fail "--device $device: no BGI message"
done

# Keys from standard input: nothing (/dev/null: its end is Esc), and the help screen's key,
# Alt-F5 (a 0 byte and its second code) and Esc through a pipe.
for input in none pipe; do
  for side in native web; do
    if [ "$side" = native ]; then run=("$native/bezierview"); else run=(node "$web/node/bezierview.js"); fi
    if [ "$input" = none ]; then
      "${run[@]}" --device headless </dev/null >"$work/$side.out" 2>"$work/$side.err"
    else
      printf 'x\0\154\033' | "${run[@]}" --device headless >"$work/$side.out" 2>"$work/$side.err"
    fi
    echo $? >"$work/$side.status"
  done
  for part in out err status; do
    cmp -s "$work/native.$part" "$work/web.$part" ||
      fail "headless, keys from standard input ($input): $part differs: $(head -c 300 "$work/web.$part")"
  done
done
grep -qF 'P[1][1] = (  0.0,   0.0,  12.0)' "$work/native.out" || fail "the piped keys did not raise the centre point"

# A trace the WebAssembly viewer makes is readable as the native viewer's is (its own umask
# masks every bit).
for side in native web; do
  if [ "$side" = native ]; then run=("$native/bezierview"); else run=(node "$web/node/bezierview.js"); fi
  (umask 022 && "${run[@]}" --device headless --keys Esc --trace "$work/$side.trace" >/dev/null)
  stat -c %a "$work/$side.trace" >"$work/$side.mode"
done
cmp -s "$work/native.mode" "$work/web.mode" ||
  fail "a new trace's permissions: $(cat "$work/web.mode"), not $(cat "$work/native.mode")"

finish nopage
