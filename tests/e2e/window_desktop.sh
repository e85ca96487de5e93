#!/usr/bin/env bash
# bezierview in a real window on a private X server (Xvfb 1920 x 1080) under openbox, driven
# by real key presses from xdotool. The program is started in a terminal (tmux), as a user
# starts it: the help screen's key is typed there, the rest in the window.
#   1. F1 at the help screen, then in the window F1, Alt-F5, PgUp, Ctrl-F3, "z": the window
#      shows, scaled back, exactly the headless frame of the same keys; Esc gives the same
#      closing report as headless.
#   2. The window manager's close request ends the program with the closing report.
#   3. SIGTERM does the same, and so does Ctrl-C in the terminal.
#   4. Alt-F4 and Ctrl-F5, which openbox keeps for itself, reach the grabbed window.
#   5. Started without a terminal (standard input /dev/null, as a desktop launcher starts
#      it): the help screen and the closing report are shown in the window, light grey text
#      on black, and their keys are typed there; standard output still gets both.
#      The title bar says that a key closes the closing report.
#   6. The mouse: four wheel notches down, a drag up from point 5's marker, a drag on the
#      view and a notch up give PgDn, Alt-F5, arrows and PgUp in the trace, and the trace
#      is the one a headless run of those keys writes.
#   7. Started as a background job of an interactive shell (`bezierview &`): the job is not
#      stopped, the window opens at the help screen; Print Screen there saves into the XDG
#      pictures folder of the user's home, and the title bar names the file.
#   8. The window killed by the X server, then the X server itself killed: the program ends
#      as Esc ends it, with the closing report and one line on standard error.
# Called as: window_desktop.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
program=$build/bezierview
source "$(dirname "$0")/lib/common.sh"
[ -x "$program" ] || skip "$program is not built"
for tool in Xvfb openbox xdotool wmctrl tmux xwd convert compare ps; do
    command -v "$tool" >/dev/null || { fail "$tool is missing (scripts/install-deps test)"; exit 1; }
done

scratchfolder work window_desktop
wmpid=""
atcleanup '[ -n "$wmpid" ] && kill "$wmpid"'
atcleanup 'tmux -S "$work/tmux" kill-server'

# The first failure ends the run, with what the program said.
stopatfailure
showfailure() {
    for file in "$work"/out.txt "$work"/err.txt "$work"/openbox.log; do
        [ -f "$file" ] && { echo "--- $file"; cat "$file"; }
    done
    return 0
}

startxserver "$work"
openbox >"$work/openbox.log" 2>&1 &
wmpid=$!
waitfor "wmctrl -m" || fail "openbox did not start"
# openbox names itself before it is through starting, and a window asking to be shown
# meanwhile may never be; wait until it has shown one, asking again with a new one (a
# machine loaded by parallel builds may take many seconds).
probeshown=no
for attempt in $(seq 1 10); do
    xlogo -name probewindow >/dev/null 2>&1 &
    probepid=$!
    waitfor "wmctrl -l | grep -q probewindow" && probeshown=yes
    kill "$probepid"
    wait "$probepid" 2>/dev/null || true
    [ "$probeshown" = yes ] && break
done
[ "$probeshown" = yes ] || fail "openbox shows no window"

# Starts the viewer in a fresh terminal with stdout and stderr to files, and any further
# options given; the help screen's key is typed in that terminal. Sets windowid.
startviewer() {
    local helpkey=$1
    local options=${2:-}
    rm -f "$work/out.txt" "$work/err.txt" "$work/status"
    tmux -S "$work/tmux" kill-server 2>/dev/null || true
    tmux -S "$work/tmux" new-session -d -x 100 -y 30 \
        "cd '$work' && DISPLAY=$DISPLAY '$program' --device window $options >'$work/out.txt' 2>'$work/err.txt'; echo \$? >'$work/status'"
    waitfor "grep -q 'Pressione qualquer tecla' '$work/out.txt'" || fail "no help screen"
    tmux -S "$work/tmux" send-keys "$helpkey"
    windowid=$(timeout 10 xdotool search --sync --name '^bezierview$' | head -1) || true
    [ -n "$windowid" ] || fail "no window"
    xdotool windowactivate --sync "$windowid" >/dev/null 2>&1 || fail "the window took no focus"
    # The program takes the keyboard when it sees the focus.
    sleep 0.3
}

# The program ends with nothing on standard error (no SDL or sanitizer complaint).
waitforend() {
    waitfor "[ -s '$work/status' ]" || fail "the program did not end"
    [ ! -s "$work/err.txt" ] || fail "the program wrote to standard error"
}

report() {
    sed -n '/Os ultimos pontos de controle mostrados sao:/,$p' "$1"
}

expectline() {
    grep -qF -- "$1" "$work/out.txt" || fail "the report lacks '$1'"
}

# The window, scaled back to the screen's 640 x 480, pixel for pixel against a frame PNG.
windowmatches() {
    local frame=$1
    xwd -silent -id "$windowid" | convert xwd:- "$work/window.png" || return 1
    [ "$(convert "$work/window.png" -format '%wx%h' info:)" = "1280x960" ] || return 1
    convert "$work/window.png" -sample '640x480!' "$work/back.png" || return 1
    [ "$(compare -metric AE "$work/back.png" "$frame" null: 2>&1)" = "0" ]
}

# 1. Keys, picture and report.
keys="F1 F1 Alt-F5 PgUp Ctrl-F3 z Esc"
"$program" --device headless --keys "$keys" --frames "$work/frames" </dev/null \
    >"$work/headless.txt" 2>&1 || fail "headless run failed"
lastframe=$(ls "$work"/frames/frame-*.png | tail -1)
startviewer F1
xdotool key --delay 50 F1 alt+F5 Prior ctrl+F3 z
waitfor "windowmatches '$lastframe'" || {
    cp "$work/back.png" /tmp/window_desktop_back.png 2>/dev/null || true
    fail "the window does not show $(basename "$lastframe") of '$keys' (see /tmp/window_desktop_back.png)"
}
xdotool key Escape
waitforend
[ "$(report "$work/out.txt")" = "$(report "$work/headless.txt")" ] ||
    fail "the closing report differs from the headless one: $(diff <(report "$work/out.txt") <(report "$work/headless.txt"))"
expectline "    P[1][1] = (  0.0,   0.0,  12.0)"
expectline "    P[0][2] = ( -5.0,   5.0,   0.0)"
echo "ok: keys, picture and report"

# 2. The window manager's close request.
startviewer Space
xdotool key alt+F1
sleep 0.2
wmctrl -c bezierview || fail "wmctrl could not ask the window to close"
waitforend
expectline "Os ultimos pontos de controle mostrados sao:"
expectline "    P[0][0] = ( -5.0,  -5.0,   2.0)"
echo "ok: close request"

# 3. SIGTERM.
startviewer Space
pid=$(xdotool getwindowpid "$windowid")
kill -TERM "$pid"
waitforend
expectline "Os ultimos pontos de controle mostrados sao:"
echo "ok: SIGTERM"

# 3b. Ctrl-C typed in the terminal the program was started from (SIGINT).
startviewer Space
tmux -S "$work/tmux" send-keys C-c
waitforend
expectline "Os ultimos pontos de controle mostrados sao:"
echo "ok: Ctrl-C in the terminal"

# 4. Desktop keys while the window holds the keyboard: openbox would close the window on
# Alt-F4 (then point 4 would stay at z = 1).
# The program holds the keyboard once it has seen the focus; a key it has answered (the
# first frame, with numbers, gives way to a marker frame) shows it has.
startviewer Space
picture() { xwd -silent -id "$windowid" | md5sum; }
before=$(picture)
xdotool key z
waitfor "[ \"\$(picture)\" != '$before' ]" || fail "the window did not answer a key"
xdotool key --delay 50 alt+F4 ctrl+F5
sleep 0.2
xdotool key Escape
waitforend
expectline "    P[1][0] = (  0.0,  -5.0,   2.0)"
expectline "    P[1][1] = (  0.0,   0.0,  10.0)"
echo "ok: Alt-F4 and Ctrl-F5 reach the program"

# 5. No terminal: the console is shown in the window.
# The colours of the window's picture, as a sorted list of hex values.
colours() {
    xwd -silent -id "$windowid" | convert xwd:- -unique-colors txt:- 2>/dev/null |
        grep -o '#[0-9A-F]\{6\}' | sort -u | tr '\n' ' '
}
rm -f "$work/out.txt" "$work/err.txt" "$work/status"
(cd "$work" && "$program" --device window </dev/null >"$work/out.txt" 2>"$work/err.txt"
 echo $? >"$work/status") &
windowid=$(timeout 10 xdotool search --sync --name '^bezierview$' | head -1) || true
[ -n "$windowid" ] || fail "no window for the help screen"
xdotool windowactivate --sync "$windowid" >/dev/null 2>&1 || fail "the window took no focus"
waitfor "[ \"\$(colours)\" = '#000000 #AAAAAA ' ]" || fail "the help screen is not shown in the window: $(colours)"
helpshot=$(xwd -silent -id "$windowid" | md5sum)
sleep 0.5
[ ! -s "$work/status" ] || fail "the program did not wait for the help screen's key"
xdotool key space
waitfor "colours | grep -q '#0000AA'" || fail "no surface in the window after the help screen's key"
xdotool key alt+F2 Escape
waitfor "[ \"\$(colours)\" = '#000000 #AAAAAA ' ]" || fail "the closing report is not shown in the window"
[ "$(xwd -silent -id "$windowid" | md5sum)" != "$helpshot" ] || fail "the report shows the help screen"
title=$(xdotool getwindowname "$windowid")
[ "$title" = "bezierview - Pressione qualquer tecla para fechar" ] ||
    fail "the title bar does not say that a key closes the report: '$title'"
sleep 0.5
[ ! -s "$work/status" ] || fail "the program did not wait for the report's key"
xdotool key space
waitforend
[ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status") after the report's key"
expectline "Pressione qualquer tecla para continuar"
expectline "    P[0][1] = ( -5.0,   0.0,   2.0)"
echo "ok: help screen and report in the window without a terminal"

# 6. The mouse: the wheel, a drag from point 5's marker, a drag on the view. The window is at
# twice the screen's size, so screen pixel (x, y) is window pixel (2x + 1, 2y + 1).
source "$(dirname "$0")/lib/tracedkeys.sh"
zoomedpointfive "$program" "$work" 20
startviewer Space "--trace '$work/pointer.trace'"
xdotool mousemove --window "$windowid" 640 480
for notch in 1 2 3 4; do xdotool click 5; done
waitfor "windowmatches '$zoomedframe'" || fail "four notches of the wheel do not show $(basename "$zoomedframe") of four PgDn"
xdotool mousemove --window "$windowid" $((2 * pointx + 1)) $((2 * pointy + 1)) mousedown 1
for step in 1 2 3 4; do xdotool mousemove --window "$windowid" $((2 * pointx + 1)) $((2 * pointy + 1 - 20 * step)); done
xdotool mouseup 1
xdotool mousemove --window "$windowid" 300 700 mousedown 1
for step in 1 2 3 4; do xdotool mousemove --window "$windowid" $((300 + 40 * step)) $((700 + 20 * step)); done
xdotool mouseup 1
xdotool click 4
sleep 0.5
xdotool key Escape
waitforend
keys=$(tracedkeys "$work/pointer.trace")
[ "$(count PgDn "$keys")" = 4 ] && [ "$(count PgUp "$keys")" = 1 ] ||
    fail "the wheel gave '$keys'"
[ "$(count Alt-F5 "$keys")" = 2 ] || fail "the drag from point 5's marker gave '$keys'"
[ "$(count Right "$keys")" = 5 ] && [ "$(count Down "$keys")" = 2 ] || fail "the drag on the view gave '$keys'"
expectline "    P[1][1] = (  0.0,   0.0,  13.0)"
"$program" --device headless --keys "$keys" --trace "$work/replayed.trace" </dev/null \
    >"$work/replayed.txt" 2>&1 || fail "the headless replay failed"
cmp -s "$work/pointer.trace" "$work/replayed.trace" ||
    fail "replaying '$keys' headless draws otherwise: $(diff "$work/pointer.trace" "$work/replayed.trace" | head -5)"
[ "$(report "$work/out.txt")" = "$(report "$work/replayed.txt")" ] || fail "the replay's report differs"
echo "ok: wheel and drags are keys that replay alike; a drag from point 5's marker raises point 5"

# 7. A background job of an interactive shell, in a home whose pictures folder xdg-user-dirs
# names.
home="$work/home"
mkdir -p "$home/.config" "$home/Imagens"
echo 'XDG_PICTURES_DIR="$HOME/Imagens"' >"$home/.config/user-dirs.dirs"
rm -f "$work/out.txt" "$work/err.txt" "$work/pid"
tmux -S "$work/tmux" kill-server 2>/dev/null || true
tmux -S "$work/tmux" new-session -d -x 100 -y 30 "env -u XDG_CONFIG_HOME HOME='$home' PS1='$ ' bash --norc --noprofile -i"
waitfor "tmux -S '$work/tmux' capture-pane -p | grep -q '^\$'" || fail "no shell prompt"
tmux -S "$work/tmux" send-keys "cd '$work'" Enter
tmux -S "$work/tmux" send-keys "DISPLAY=$DISPLAY '$program' --device window >out.txt 2>err.txt & echo \$! >pid" Enter
waitfor "[ -s '$work/pid' ]" || fail "the background job did not start"
pid=$(cat "$work/pid")
windowid=$(timeout 10 xdotool search --sync --name '^bezierview$' | head -1) || true
[ -n "$windowid" ] || fail "the background job opened no window: $(ps -o stat= -p "$pid")"
xdotool windowactivate --sync "$windowid" >/dev/null 2>&1 || fail "the window took no focus"
waitfor "[ \"\$(colours)\" = '#000000 #AAAAAA ' ]" || fail "the background job's window shows no help screen"
case "$(ps -o stat= -p "$pid")" in
    *T*) fail "the background job is stopped" ;;
esac
tmux -S "$work/tmux" capture-pane -p | grep -q Stopped && fail "the shell says the job stopped"
xdotool key space
waitfor "colours | grep -q '#0000AA'" || fail "no surface in the background job's window"
xdotool key Print
shot="$home/Imagens/bezierview-0001.png"
waitfor "[ -s '$shot' ]" || fail "Print Screen saved nothing in the pictures folder: $(ls -R "$home" "$work")"
title=$(xdotool getwindowname "$windowid")
[ "$title" = "bezierview - Tela salva em $shot" ] || fail "the title bar does not name the picture: '$title'"
[ "$(identify -format '%wx%h' "$shot")" = 640x480 ] || fail "the picture is not the screen's 640 x 480"
xdotool key Escape
waitfor "xdotool getwindowname $windowid | grep -q 'Pressione qualquer tecla para fechar'" ||
    fail "the background job shows no closing report: '$(xdotool getwindowname "$windowid")'"
xdotool key space
waitfor "! kill -0 $pid" || fail "the background job did not end after the report's key"
grep -q 'Os ultimos pontos' "$work/out.txt" || fail "no closing report from the background job"
grep -qx "bezierview: screen saved as $shot" "$work/err.txt" || fail "standard error: $(cat "$work/err.txt")"
# The shell's terminal ends before the next test starts one on the same socket.
tmuxpid=$(tmux -S "$work/tmux" display-message -p '#{pid}')
tmux -S "$work/tmux" kill-server 2>/dev/null || true
waitfor "! kill -0 $tmuxpid" || fail "the shell's tmux server did not end"
echo "ok: a background job opens its window, and Print Screen saves into the pictures folder"

# 8. The connection lost: one line on standard error, the report, status 0.
connectionlost() {
    waitfor "[ -s '$work/status' ]" || fail "the program did not end when the connection was lost"
    [ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status") after the connection was lost"
    [ "$(wc -l <"$work/err.txt")" = 1 ] && grep -q "^bezierview: the connection to the display $DISPLAY was lost; ending$" "$work/err.txt" ||
        fail "not one line on standard error about the lost connection"
    expectline "Os ultimos pontos de controle mostrados sao:"
}
startviewer Space
xdotool key alt+F3
sleep 0.2
xdotool windowkill "$windowid"
connectionlost
expectline "    P[0][2] = ( -5.0,   5.0,   2.0)"
echo "ok: window killed by the X server"

startviewer Space
kill "$xserverpid"
wait "$xserverpid" 2>/dev/null || true
xserverpid=""
connectionlost
echo "ok: X server killed"
