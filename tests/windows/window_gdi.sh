#!/usr/bin/env bash
# The Windows build's window (GDI) under wine on a private X server (Xvfb), driven by real
# key presses from xdotool, which reach the wine window as virtual keys with PC scan codes.
# Started without a console (standard input /dev/null, as from the Start menu), so the help
# screen and the closing report are shown in the window and their keys typed there:
#   0. The window shows the program's own icon (its resource), at 16 and 32 pixels.
#   1. The help screen in the window, light grey on black.
#   2. F1, Alt-F4 (a key of the viewer, not the close command), Ctrl-F3, PgUp, "z": the window
#      shows, at a whole scale, exactly the headless frame of the same keys.
#   3. Print Screen saves the frame as the first free bezierview-NNNN.png in the Pictures
#      folder, whose pixels are the frame's, and the title bar names the file.
#   4. Esc and a key for the report: the closing report is the headless one, status 0.
#   5. The mouse, in a second run with a trace: four wheel notches towards the user (point 5's
#      marker comes onto the picture), a drag up from that marker, a drag on the view and a
#      notch away give PgDn, Alt-F5, arrows and PgUp; the keys the trace records, replayed
#      headless by the normal build, give the same trace and report, point 5 raised.
#   6. beziervieww.exe, the Start menu's program, started as Explorer starts it (wine start):
#      its help screen, the frame of the keys of 2 and the closing report in its window, pixel
#      for pixel those of the console program's window, and it ends when its report is
#      dismissed.
# Called as: window_gdi.sh PROGRAM_DIR SOURCE_DIR (PROGRAM_DIR has the wine wrappers); the
# normal build's viewer, for the headless frames, is found through BEZIER_REFERENCE_BUILD.
set -euo pipefail

programs=$(cd "$1" && pwd)
program=$programs/bezierview
source "$(dirname "$0")/../e2e/lib/common.sh"
reference=${BEZIER_REFERENCE_BUILD:-$2/build}/bezierview
for tool in Xvfb xdotool xwd xprop convert compare wine wrestool icotool python3; do
    command -v "$tool" >/dev/null || { fail "$tool is missing (scripts/install-deps test)"; exit 1; }
done
[ -x "$reference" ] || { fail "no reference viewer at $reference"; exit 1; }

scratchfolder work window_gdi
windowid=""
# A viewer left waiting for a key (a failed check) is ended by its window's process.
atcleanup '[ -n "$windowid" ] && [ ! -s "$work/status" ] && kill "$(xdotool getwindowpid "$windowid")"'

# The first failure ends the run, with what the program said.
stopatfailure
showfailure() {
    for file in "$work"/out.txt "$work"/err.txt; do
        [ -f "$file" ] && { echo "--- $file"; cat "$file"; }
    done
    return 0
}

waitseconds=60  # wine on a loaded machine is slow to start

# The stage's X server (make test-windows runs every test on one: wine's desktop keeps the
# display of the first program that started it), else one of its own.
[ -n "${DISPLAY:-}" ] || startxserver "$work"

colours() {
    xwd -silent -id "$windowid" | convert xwd:- -unique-colors txt:- 2>/dev/null |
        grep -o '#[0-9A-F]\{6\}' | sort -u | tr '\n' ' '
}

# The window's picture, at a whole multiple of the screen's 640 x 480 (the largest that fits
# the desktop), sampled back and compared with a frame PNG pixel for pixel.
windowmatches() {
    xwd -silent -id "$windowid" | convert xwd:- "$work/window.png" || return 1
    read -r width height < <(identify -format '%w %h' "$work/window.png")
    [ $((width % 640)) = 0 ] && [ $((width / 640 * 480)) = "$height" ] || return 1
    convert "$work/window.png" -sample '640x480!' "$work/back.png" || return 1
    [ "$(compare -metric AE "$work/back.png" "$1" null: 2>&1)" = "0" ]
}

"$reference" --device headless --keys "Space F1 Alt-F4 Ctrl-F3 PgUp z Esc" --frames "$work/frames" \
    </dev/null >"$work/headless.txt" 2>&1 || fail "headless run failed"
lastframe=$(ls "$work"/frames/frame-*.png | tail -1)

(cd "$work" && "$program" --device window </dev/null >"$work/out.txt" 2>"$work/err.txt"
 echo $? >"$work/status") &
windowid=$(timeout 60 xdotool search --sync --name '^bezierview$' | head -1) || true
[ -n "$windowid" ] || fail "no window"
xdotool windowfocus --sync "$windowid" || fail "the window took no focus"

# 0. The icon: the window's (which wine gives X as _NET_WM_ICON) is the program's resource.
wrestool -x -t 14 "$(dirname "$programs")/bezierview.exe" >"$work/program.ico"
icotool -x -o "$work" "$work/program.ico" || fail "bezierview.exe carries no icon"
xprop -id "$windowid" -notype -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON >"$work/windowicon.txt"
for size in 16 32; do
    png=$(ls "$work"/program_*_"${size}x${size}x32.png" 2>/dev/null | head -1)
    [ -n "$png" ] || fail "the program's icon has no $size-pixel image"
    python3 - "$work/windowicon.txt" "$size" <(convert "$png" -depth 8 rgba:-) <<'PYTHON' ||
import re, sys
numbers = [int(x) & 0xffffffff for x in re.findall(r"-?\d+", open(sys.argv[1]).read().split("=", 1)[1])]
size, expected = int(sys.argv[2]), open(sys.argv[3], "rb").read()
icons, k = {}, 0
while k + 2 <= len(numbers):
    width, height = numbers[k], numbers[k + 1]
    icons[width] = numbers[k + 2:k + 2 + width * height]
    k += 2 + width * height
shown = icons.get(size)
if shown is None or len(shown) * 4 != len(expected):
    sys.exit(f"the window has no {size}-pixel icon (it has {sorted(icons)})")
for index, argb in enumerate(shown):
    red, green, blue, alpha = expected[4 * index:4 * index + 4]
    got = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24)
    # A pixel wholly transparent has no colour to compare.
    if (red, green, blue, alpha) != got and not (alpha == 0 and got[3] == 0):
        sys.exit(f"pixel {index} of the {size}-pixel icon is {got}, not {(red, green, blue, alpha)}")
PYTHON
        fail "the window's $size-pixel icon is not the program's"
done
echo "ok: the program's icon on the window"

# 1. The help screen.
waitfor "[ \"\$(colours)\" = '#000000 #AAAAAA ' ]" || fail "the help screen is not shown in the window: $(colours)"
sleep 0.3
xwd -silent -id "$windowid" | convert xwd:- "$work/help.png"
echo "ok: the help screen in the window"

# 2. Keys and picture.
xdotool key space
sleep 0.3
xdotool key --delay 100 F1 alt+F4 ctrl+F3 Prior z
waitfor "windowmatches '$lastframe'" || {
    cp "$work/window.png" /tmp/window_gdi.png 2>/dev/null || true
    fail "the window does not show $(basename "$lastframe") (see /tmp/window_gdi.png)"
}
echo "ok: keys and picture"

# 3. Print Screen, into the user's Pictures folder (in the prefix, C:\users\NAME\Pictures,
# which wine links to a folder of the Linux home), the title saying where.
xdotool key Print
waitfor "grep -q 'screen saved as' '$work/err.txt'" || fail "no screenshot"
shot=$(sed -n 's/^bezierview: screen saved as \(.*\.png\)\r*$/\1/p' "$work/err.txt" | head -1)
[[ "$shot" =~ ^[Cc]:\\users\\[^\\]+\\Pictures\\bezierview-[0-9]{4}\.png$ ]] ||
    fail "the screenshot is not in the Pictures folder: '$shot'"
shotfile=$(winepath -u "$shot" 2>/dev/null)
[ -s "$shotfile" ] || fail "no file at $shot ($shotfile)"
title=$(xdotool getwindowname "$windowid")
[ "$title" = "bezierview - Tela salva em $shot" ] || fail "the title says '$title'"
[ ! -e "$work/bezierview-0001.png" ] || fail "a screenshot in the current folder"
cmp -s <(convert "$shotfile" -depth 8 rgb:-) <(convert "$lastframe" -depth 8 rgb:-) ||
    fail "the screenshot is not the frame shown"
rm -f "$shotfile"
echo "ok: Print Screen"

# 4. The closing report, shown in the window and written to standard output.
xdotool key Escape
sleep 0.5
xwd -silent -id "$windowid" | convert xwd:- "$work/report.png"
xdotool key space
waitfor "[ -s '$work/status' ]" || fail "the program did not end"
[ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status")"
report() {
    sed -n '/Os ultimos pontos de controle mostrados sao:/,$p' "$1"
}
[ "$(report "$work/out.txt")" = "$(report "$work/headless.txt")" ] ||
    fail "the closing report differs from the headless one: $(diff <(report "$work/out.txt") <(report "$work/headless.txt"))"
grep -qF "    P[1][0] = (  0.0,  -5.0,   2.0)" "$work/out.txt" || fail "Alt-F4 did not reach the viewer"
echo "ok: closing report"

# 5. The mouse. The window shows the screen at a whole scale from its top left corner, so
# screen pixel (x, y) is at window pixel (scale x + scale / 2, scale y + scale / 2).
source "$(dirname "$0")/../e2e/lib/tracedkeys.sh"
zoomedpointfive "$reference" "$work" 50

rm -f "$work/out.txt" "$work/err.txt" "$work/status"
(cd "$work" && "$program" --device window --trace pointer.trace </dev/null >"$work/out.txt" \
    2>"$work/err.txt"; echo $? >"$work/status") &
windowid=$(timeout 60 xdotool search --sync --name '^bezierview$' | head -1) || true
[ -n "$windowid" ] || fail "no window for the mouse"
xdotool windowfocus --sync "$windowid" || fail "the window took no focus"
waitfor "[ \"\$(colours)\" = '#000000 #AAAAAA ' ]" || fail "no help screen before the mouse"
xdotool key space
scale=$(($(xdotool getwindowgeometry --shell "$windowid" | sed -n 's/^WIDTH=//p') / 640))
[ "$scale" -ge 1 ] || fail "the window is narrower than the screen"
at() { echo $((scale * $1 + scale / 2)) $((scale * $2 + scale / 2)); }
xdotool mousemove --window "$windowid" $(at 320 240)
for notch in 1 2 3 4; do xdotool click 5; done
waitfor "windowmatches '$zoomedframe'" || fail "four notches of the wheel do not show $(basename "$zoomedframe") of four PgDn"
# Up 40 screen pixels from the marker: two steps; then 80 across and 40 down on the view.
xdotool mousemove --window "$windowid" $(at "$pointx" "$pointy") mousedown 1
for step in 1 2 3 4; do xdotool mousemove --window "$windowid" $(at "$pointx" $((pointy - 10 * step))); done
xdotool mouseup 1
xdotool mousemove --window "$windowid" $(at 150 350) mousedown 1
for step in 1 2 3 4; do xdotool mousemove --window "$windowid" $(at $((150 + 20 * step)) $((350 + 10 * step))); done
xdotool mouseup 1
xdotool click 4
sleep 0.5
xdotool key Escape
sleep 0.5
xdotool key space
waitfor "[ -s '$work/status' ]" || fail "the program did not end after the mouse"
[ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status") after the mouse"
keys=$(tracedkeys "$work/pointer.trace")
[ "$(count PgDn "$keys")" = 4 ] && [ "$(count PgUp "$keys")" = 1 ] || fail "the wheel gave '$keys'"
[ "$(count Alt-F5 "$keys")" = 2 ] || fail "the drag from point 5's marker gave '$keys'"
[ "$(count Right "$keys")" = 5 ] && [ "$(count Down "$keys")" = 2 ] || fail "the drag on the view gave '$keys'"
grep -qF "    P[1][1] = (  0.0,   0.0,  13.0)" "$work/out.txt" || fail "point 5 was not raised twice"
"$reference" --device headless --keys "$keys" --trace "$work/replayed.trace" </dev/null \
    >"$work/replayed.txt" 2>&1 || fail "the headless replay failed"
cmp -s "$work/pointer.trace" "$work/replayed.trace" ||
    fail "replaying '$keys' headless draws otherwise: $(diff "$work/pointer.trace" "$work/replayed.trace" | head -5)"
[ "$(report "$work/out.txt")" = "$(report "$work/replayed.txt")" ] || fail "the replay's report differs"
echo "ok: wheel and drags are keys that replay alike; a drag from point 5's marker raises point 5"

# 6. The Start menu's program, started with no console as Explorer starts it.
rm -f "$work/status"
wine start /unix "$(dirname "$programs")/beziervieww.exe" --trace "$(winepath -w "$work/start.trace")" \
    </dev/null >"$work/start.out" 2>&1 || fail "wine start beziervieww.exe failed: $(cat "$work/start.out")"
windowid=$(timeout 60 xdotool search --sync --name '^bezierview$' | head -1) || true
[ -n "$windowid" ] || fail "beziervieww.exe opened no window"
xdotool windowfocus --sync "$windowid" || fail "beziervieww's window took no focus"
shows() {
    xwd -silent -id "$windowid" | convert xwd:- "$work/shown.png" &&
        [ "$(compare -metric AE "$work/shown.png" "$1" null: 2>&1)" = "0" ]
}
waitfor "shows '$work/help.png'" || fail "beziervieww's window does not show the help screen"
xdotool key space
sleep 0.3
xdotool key --delay 100 F1 alt+F4 ctrl+F3 Prior z
waitfor "windowmatches '$lastframe'" || fail "beziervieww's window does not show $(basename "$lastframe")"
xdotool key Escape
waitfor "shows '$work/report.png'" || fail "beziervieww's window does not show the closing report"
xdotool key space
waitfor "! xdotool search --name '^bezierview\$'" || fail "beziervieww did not end"
waitfor "tail -1 '$work/start.trace' | grep -q closegraph" || fail "beziervieww's trace is not complete"
echo "ok: the Start menu's program shows its help and report in its window"
