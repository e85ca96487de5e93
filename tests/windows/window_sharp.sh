#!/usr/bin/env bash
# The Windows build's window (GDI) under wine on Xvfb between whole scales: resized with
# xdotool to a client of 1100 x 800, where the whole scale (1x, 640 x 480) would leave more
# than a fifth of the largest picture's width empty, it shows the largest picture that fits
# (1066 x 799), and every window pixel is what the layout room's rules give for that place
# (tests/windowpicture.cpp, a native program built from device/layout/ alone):
#   1. Drawn sharp (the default): the start frame, then the frame of F1, Alt-F4, Ctrl-F3, PgUp
#      and "z", each frame drawing again only what changed, as the sharp sampler gives them.
#   2. With --scaling nearest: the same frames, each window pixel the screen pixel under it.
#   3. Put back at the whole scale of 2 (1280 x 960), both show the screen's pixels repeated.
# Called as: window_sharp.sh PROGRAM_DIR SOURCE_DIR (PROGRAM_DIR has the wine wrappers); the
# normal build's viewer and windowpicture are found through BEZIER_REFERENCE_BUILD.
set -euo pipefail

programs=$(cd "$1" && pwd)
program=$programs/bezierview
source "$(dirname "$0")/../e2e/lib/common.sh"
reference=${BEZIER_REFERENCE_BUILD:-$2/build}
for tool in Xvfb xdotool xwd convert compare wine; do
    command -v "$tool" >/dev/null || { fail "$tool is missing (scripts/install-deps test)"; exit 1; }
done
for helper in bezierview tests/windowpicture; do
    [ -x "$reference/$helper" ] || { fail "no $helper in the reference build $reference"; exit 1; }
done

scratchfolder work window_sharp
windowid=""
# A viewer left waiting for a key (a failed check) is ended by its window's process.
atcleanup '[ -n "$windowid" ] && [ ! -s "$work/status" ] && kill "$(xdotool getwindowpid "$windowid")"'

stopatfailure
showfailure() {
    for file in "$work"/err.txt; do
        [ -f "$file" ] && { echo "--- $file"; cat "$file"; }
    done
    return 0
}

waitseconds=60  # wine on a loaded machine is slow to start

# The stage's X server (wine's desktop keeps the display of the first program that started
# it), else one of its own.
[ -n "${DISPLAY:-}" ] || startxserver "$work"

keys="F1 Alt-F4 Ctrl-F3 PgUp z"
"$reference/bezierview" --device headless --keys "Space $keys Esc" --frames "$work/frames" \
    </dev/null >/dev/null 2>&1 || fail "headless run failed"
startframe=$(ls "$work"/frames/frame-*.png | head -1)
lastframe=$(ls "$work"/frames/frame-*.png | tail -1)

# The picture a client of WIDTH x HEIGHT shows of FRAME drawn sharp or nearest, as RGB bytes.
expected() {
    "$reference/tests/windowpicture" "$1" "$2" "$3" "$4" | convert ppm:- -depth 8 rgb:-
}
# Whether the window's client is WIDTH x HEIGHT and shows the picture in the file given.
shows() {
    xwd -silent -id "$windowid" | convert xwd:- "$work/shown.png" || return 1
    [ "$(identify -format '%w %h' "$work/shown.png")" = "$2 $3" ] &&
        cmp -s <(convert "$work/shown.png" -depth 8 rgb:-) "$1"
}
# The client's pixels that differ from the picture in the file given, for the failure's message.
differing() {
    convert -size "$2x$3" -depth 8 "rgb:$1" "$work/expected.png"
    compare -metric AE "$work/shown.png" "$work/expected.png" null: 2>&1 || true
}

for scaling in sharp nearest; do
    for frame in start last; do
        file=${frame}frame
        expected "${!file}" 1100 800 "$scaling" >"$work/$scaling-$frame.rgb"
        expected "${!file}" 1280 960 "$scaling" >"$work/$scaling-$frame-whole.rgb"
    done
done
# The test holds the window to something: the sharp picture is no nearest one, and at a whole
# scale both are the screen's pixels repeated.
! cmp -s "$work/sharp-last.rgb" "$work/nearest-last.rgb" || fail "sharp and nearest give one picture"
cmp -s "$work/sharp-last-whole.rgb" "$work/nearest-last-whole.rgb" ||
    fail "sharp and nearest differ at a whole scale"
cmp -s "$work/nearest-last-whole.rgb" <(convert "$lastframe" -sample 1280x960 -depth 8 rgb:-) ||
    fail "the whole scale's picture is not the frame's pixels repeated"

for scaling in sharp nearest; do
    rm -f "$work/status"
    option=()  # sharp is the default
    [ "$scaling" = sharp ] || option=(--scaling "$scaling")
    (cd "$work" && "$program" --device window "${option[@]}" </dev/null >/dev/null 2>"$work/err.txt"
     echo $? >"$work/status") &
    windowid=$(timeout 60 xdotool search --sync --name '^bezierview$' | head -1) || true
    [ -n "$windowid" ] || fail "no window ($scaling)"
    xdotool windowfocus --sync "$windowid" || fail "the window took no focus ($scaling)"
    xdotool key space
    xdotool windowsize "$windowid" 1100 800
    waitfor "shows '$work/$scaling-start.rgb' 1100 800" ||
        fail "$scaling: the resized window does not show the start frame's picture" \
            "($(differing "$work/$scaling-start.rgb" 1100 800) pixels differ)"
    xdotool key --delay 100 F1 alt+F4 ctrl+F3 Prior z
    waitfor "shows '$work/$scaling-last.rgb' 1100 800" || {
        cp "$work/shown.png" "/tmp/window_sharp-$scaling.png" 2>/dev/null || true
        fail "$scaling: the window does not show the picture of $(basename "$lastframe")" \
            "($(differing "$work/$scaling-last.rgb" 1100 800) pixels differ;" \
            "see /tmp/window_sharp-$scaling.png)"
    }
    echo "ok: $scaling between whole scales, frame after frame"
    xdotool windowsize "$windowid" 1280 960
    waitfor "shows '$work/$scaling-last-whole.rgb' 1280 960" ||
        fail "$scaling: at twice the size the window does not show the frame's pixels repeated" \
            "($(differing "$work/$scaling-last-whole.rgb" 1280 960) pixels differ)"
    echo "ok: $scaling at a whole scale"
    xdotool key Escape
    sleep 0.5
    xdotool key space
    waitfor "[ -s '$work/status' ]" || fail "the program did not end ($scaling)"
    [ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status") ($scaling)"
    waitfor "! xdotool search --name '^bezierview\$'" || fail "the window stayed ($scaling)"
done
finish window_sharp
