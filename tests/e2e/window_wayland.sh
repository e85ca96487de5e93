#!/usr/bin/env bash
# bezierview's window on Wayland, without an X server for the program: weston nested on a
# private Xvfb (its x11 backend, with a keyboard and a pointer), DISPLAY unset for the
# program, keys typed into weston's own X window with xdotool.
#   1. Started without a terminal: the help screen is shown in the window, at twice the
#      screen's size on a 1600 x 1000 output; the keys typed into weston give the headless
#      frame of the same keys (weston's output, scaled back, pixel for pixel); Esc gives the
#      same closing report as headless.
#   2. A compositor with no seat (weston's headless backend) is refused with the reason and
#      status 255, and auto goes on to the terminal; never a signal.
#   3. A high-DPI output (weston --scale 2): the picture is drawn in the output's physical
#      pixels, each screen pixel a whole block of them.
# Called as: window_wayland.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

build=$(cd "$1" && pwd)
program=$build/bezierview
[ -x "$program" ] || skip "$program is not built yet"
for tool in Xvfb weston xdotool xwd convert compare tmux; do
    command -v "$tool" >/dev/null || { fail "$tool is missing (scripts/install-deps test)"; finish window_wayland; }
done

scratchfolder work wayland
westonpid=""
stopweston() {
    if [ -n "$westonpid" ]; then
        kill "$westonpid" 2>/dev/null || true
        wait "$westonpid" 2>/dev/null || true
        westonpid=""
    fi
}
atcleanup 'stopweston'
atcleanup 'tmux -S "$work/tmux" kill-server'

# Each step builds on the one before: the first failure ends the script, with what the
# program and weston said.
stopatfailure
showfailure() {
    for file in "$work"/out.txt "$work"/err.txt "$work"/weston.log; do
        [ -f "$file" ] && { echo "--- $file"; tail -20 "$file"; }
    done
}

# Under the sanitizers, SDL's Wayland plumbing (libdecor and the plugins SDL opens and closes
# again, whose frames are gone by the end) leaves memory that LeakSanitizer reports at exit
# and no suppression can name; our own code's leaks are the X11 window tests' to find.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

startxserver "$work" 1600x1000
runtime=$work/runtime
mkdir -m 700 "$runtime"
socket=bezierview-test-$$

# A plain background and no panel, so that the picture's black edges are the only black.
cat >"$work/weston.ini" <<'INI'
[shell]
background-color=0xff204060
panel-position=none
locking=false
INI

# Starts weston with the options given (its backend first) and waits for its socket; the
# option --no-findpointer, last, leaves its pointer alone (a backend that has none).
startweston() {
    local findpointer=yes
    if [ "${*: -1}" = --no-findpointer ]; then
        findpointer=no
        set -- "${@:1:$#-1}"
    fi
    rm -f "$runtime/$socket"
    XDG_RUNTIME_DIR=$runtime weston --socket="$socket" --idle-time=0 --config="$work/weston.ini" "$@" \
        >"$work/weston.log" 2>&1 &
    westonpid=$!
    waitfor "[ -S '$runtime/$socket' ]" || fail "weston did not start"
    # weston draws its pointer into the output once the X pointer has moved in its window;
    # where it stands, as found on the empty desktop, is painted over in every screenshot.
    [ "$findpointer" = yes ] || return 0
    waitfor findpointer || fail "weston's output is not the plain background and its pointer"
}

findpointer() {
    local box w h x y
    xdotool mousemove 800 500 sleep 0.1 mousemove 1500 900 sleep 0.2
    box=$(xwd -silent -root | convert xwd:- -fill white -opaque "$background" -format '%@' info:)
    read -r w h x y < <(tr 'x+' '  ' <<<"$box")
    [ "$w" -lt 100 ] && [ "$h" -lt 100 ] || return 1
    pointerbox="$x,$y $((x + w - 1)),$((y + h - 1))"
}

# The program on weston, DISPLAY unset, standard input /dev/null, in the work folder.
startviewer() {
    rm -f "$work/out.txt" "$work/err.txt" "$work/status"
    (set +e; cd "$work" && env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" \
        "$program" "$@" </dev/null >"$work/out.txt" 2>"$work/err.txt"
     echo $? >"$work/status") &
}

waitforend() {
    waitfor "[ -s '$work/status' ]" || fail "the program did not end ($1)"
}

report() {
    sed -n '/Os ultimos pontos de controle mostrados sao:/,$p' "$1"
}

background='#204060'
# weston's output as a PNG, with weston's own pointer painted over in the background colour
# (it is drawn into the output, where it last was: see startweston).
outputshot() {
    xwd -silent -root | convert xwd:- -fill "$background" -draw "rectangle $pointerbox" "$1"
}

# The picture in weston's output: the bounding box of its black pixels (the help screen's
# and the frames' edges are black, weston's background is not).
picturebox() {
    convert "$1" -fill white +opaque black -format '%@' info:
}

# The output against a PNG of the screen scaled by the factor given, pixel for pixel: the
# picture must be that many output pixels per screen pixel, and equal to the frame's.
picturematches() {
    local frame=$1 factor=$2 box
    outputshot "$work/output.png" || return 1
    box=$(picturebox "$work/output.png")
    [ "${box%%+*}" = "$((640 * factor))x$((480 * factor))" ] || return 1
    convert "$work/output.png" -crop "$box" +repage \
        -fill "$background" -draw "rectangle $(shiftedpointerbox "$box")" "$work/picture.png"
    convert "$frame" -sample "$((100 * factor))%" +repage \
        -fill "$background" -draw "rectangle $(shiftedpointerbox "$box")" "$work/expected.png"
    [ "$(compare -metric AE "$work/picture.png" "$work/expected.png" null: 2>&1)" = "0" ] || {
        convert "$work/picture.png" -sample "$((100 / factor))%" "$work/back.png"
        return 1
    }
}

# The closing report in the window, which waits for a key (its title says so, which weston's
# output does not show): a picture of the screen's size in two colours, grey text on black,
# as no frame of the surface is.
showsreport() {
    local box
    outputshot "$work/output.png" || return 1
    box=$(picturebox "$work/output.png")
    [ "${box%%+*}" = 1280x960 ] || return 1
    [ "$(convert "$work/output.png" -crop "$box" +repage \
        -fill black -draw "rectangle $(shiftedpointerbox "$box")" -format %k info:)" = 2 ]
}

# The pointer's rectangle in the coordinates of a picture at the box given.
shiftedpointerbox() {
    local box=$1 x y
    x=$(cut -d+ -f2 <<<"$box")
    y=$(cut -d+ -f3 <<<"$box")
    read -r x0 y0 x1 y1 < <(tr ', ' '  ' <<<"$pointerbox")
    echo "$((x0 - x)),$((y0 - y)) $((x1 - x)),$((y1 - y))"
}

# The headless run of the keys given: its output in headless.txt, its last frame lastframe.
headlessrun() {
    rm -rf "$work/frames"
    "$program" --device headless --keys "$1" --frames "$work/frames" </dev/null \
        >"$work/headless.txt" 2>&1 || fail "headless run failed"
    lastframe=$(ls "$work"/frames/frame-*.png | tail -1)
}

# weston's own window on the X server, given the focus, for xdotool's keys to reach the
# program through weston.
focusweston() {
    westonwindow=$(timeout 10 xdotool search --sync --class 'Weston Compositor' | head -1) || true
    [ -n "$westonwindow" ] || fail "no weston window on $DISPLAY"
    xdotool windowfocus --sync "$westonwindow" || fail "weston's window took no focus"
}

# 1. The help screen, keys, frames and report on weston's x11 backend.
startweston --backend=x11-backend.so --width=1600 --height=1000
keys="F1 F1 Alt-F5 PgUp Ctrl-F3 z Esc"
headlessrun "$keys"
startviewer --device window
focusweston
waitfor "outputshot '$work/help.png' && [ \"\$(picturebox '$work/help.png')\" != '' ] &&
         [ \"\$(picturebox '$work/help.png' | cut -d+ -f1)\" = 1280x960 ] &&
         [ \"\$(convert '$work/help.png' -crop \"\$(picturebox '$work/help.png')\" -unique-colors txt:- | grep -c '#AAAAAA')\" = 1 ]" ||
    fail "the help screen is not shown at 1280 x 960 (picture $(picturebox "$work/help.png"))"
sleep 0.3
xdotool key --delay 50 F1 F1 alt+F5 Prior ctrl+F3 z
waitfor "picturematches '$lastframe' 2" || {
    cp "$work/back.png" /tmp/window_wayland_back.png 2>/dev/null || true
    fail "weston does not show $(basename "$lastframe") of '$keys' (see /tmp/window_wayland_back.png)"
}
xdotool key Escape
waitfor showsreport || fail "the window does not show the closing report after Esc"
xdotool key space
waitforend "after the closing report's key"
[ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status")"
[ ! -s "$work/err.txt" ] || fail "the program wrote to standard error"
[ "$(report "$work/out.txt")" = "$(report "$work/headless.txt")" ] ||
    fail "the closing report differs from the headless one: $(diff <(report "$work/out.txt") <(report "$work/headless.txt"))"
grep -qF "    P[1][1] = (  0.0,   0.0,  12.0)" "$work/out.txt" || fail "the report lacks Ctrl-F3's point"
stopweston
echo "ok: help screen, keys, frames and report on Wayland at 2x"

# 2. A compositor with no seat: refused with the reason, status 255; auto goes on to the
# terminal the program was started from.
startweston --backend=headless-backend.so --width=1600 --height=1000 --no-findpointer
startviewer --device window --keys "Space Esc"
waitforend "refused"
[ "$(cat "$work/status")" = 255 ] || fail "status $(cat "$work/status") on a compositor with no seat"
grep -q "no window (the Wayland display $socket has no seat, so no keyboard)" "$work/err.txt" ||
    fail "the refusal does not say why: $(cat "$work/err.txt")"
rm -f "$work/status"
tmux -S "$work/tmux" new-session -d -x 100 -y 40 \
    "cd '$work' && env -u DISPLAY WAYLAND_DISPLAY='$socket' XDG_RUNTIME_DIR='$runtime' '$program' --device auto 2>'$work/err.txt'; echo \$? >'$work/status'; sleep 60"
waitfor "tmux -S '$work/tmux' capture-pane -p | grep -q 'Pressione qualquer tecla'" || fail "auto shows no help screen"
tmux -S "$work/tmux" send-keys Space
waitfor "tmux -S '$work/tmux' capture-pane -p | grep -q 'Pressione Ctrl-Fn'" ||
    fail "auto draws no picture in the terminal"
tmux -S "$work/tmux" send-keys Escape
waitforend "Esc in the terminal"
[ "$(cat "$work/status")" = 0 ] || fail "auto: status $(cat "$work/status")"
[ ! -s "$work/err.txt" ] || fail "auto wrote to standard error: $(cat "$work/err.txt")"
tmux -S "$work/tmux" kill-server
stopweston
echo "ok: a compositor with no seat is refused; auto draws in the terminal"

# 3. A high-DPI output: 800 x 500 in the compositor's units, twice that in pixels. The window
# opens at the screen's size in those units, and its picture is drawn in the output's
# pixels: each screen pixel a whole 2 x 2 block, equal to the headless frame's.
startweston --backend=x11-backend.so --width=800 --height=500 --scale=2
keys="F1 F1 PgUp Esc"
headlessrun "$keys"
startviewer --device window
focusweston
waitfor "outputshot '$work/help.png' && [ \"\$(picturebox '$work/help.png' | cut -d+ -f1)\" = 1280x960 ]" ||
    fail "the help screen is not shown at 1280 x 960 output pixels (picture $(picturebox "$work/help.png"))"
sleep 0.3
xdotool key --delay 50 F1 F1 Prior
waitfor "picturematches '$lastframe' 2" || {
    cp "$work/back.png" /tmp/window_wayland_hidpi_back.png 2>/dev/null || true
    fail "the scaled output does not show $(basename "$lastframe") of '$keys' in whole blocks (see /tmp/window_wayland_hidpi_back.png)"
}
xdotool key Escape
waitfor showsreport || fail "the scaled output does not show the closing report after Esc"
xdotool key space
waitforend "after the closing report's key, scaled output"
[ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status") on the scaled output"
stopweston
echo "ok: a high-DPI output shows the picture in its own pixels"
finish window_wayland
