#!/usr/bin/env bash
# --record on the devices a person uses: the window on a private X server (Xvfb, openbox)
# with real key presses from xdotool, started as a desktop launcher starts it, and the
# terminal in tmux. Each key comes 1.5 s after the frame before it was written: the GIF's
# frames are the frame PNGs one for one, and each is shown for the time to the next key
# (not the fixed time of a key script), the last one until Esc.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
build=$(cd "$1" && pwd)
program=$build/bezierview
source "$(dirname "$0")/lib/common.sh"
scratchfolder work record_devices
servers=()
atcleanup 'for pid in "${servers[@]}"; do kill "$pid"; done'
atcleanup 'tmux -S "$work/tmux" kill-server'

pause=1.5

# The run in folder $2 drew two frames (the start and Right); its GIF against them.
checkrecording() {
    local what=$1 run=$2 frames delays delay k differing
    frames=$(ls "$run/frames" | wc -l)
    [ "$frames" -eq 2 ] || fail "$what: $frames frames, not 2"
    convert "$run/run.gif" -coalesce "$run/gif-%d.png" || {
        fail "$what: the GIF cannot be decoded"
        return
    }
    for k in $(seq 1 "$frames"); do
        differing=$(compare -metric AE "$run/gif-$((k - 1)).png" \
            "$run/frames/$(printf frame-%04d.png "$k")" null: 2>&1)
        [ "$differing" = 0 ] || fail "$what: GIF frame $k differs from its PNG ($differing pixels)"
    done
    delays=$(identify -format '%T ' "$run/run.gif")
    [ "$(wc -w <<<"$delays")" -eq "$frames" ] || fail "$what: delays $delays for $frames frames"
    # Each next key came at least the pause after its frame (a loaded machine only makes it
    # later), where a key script's fixed time would be far shorter.
    for delay in $delays; do
        [ "$delay" -ge 140 ] ||
            fail "$what: a frame shown for $delay hundredths, not the $pause s to the next key"
    done
}

# Waits for frame n of the run in $1, then for the pause.
framewritten() {
    waitfor "[ -e '$1/frames/$(printf frame-%04d.png "$2")' ]" || fail "frame $2 was not written"
    sleep "$pause"
}

if [ -e "$build/bezierview-window.so" ]; then
    run="$work/window"
    mkdir -p "$run"
    startxserver "$work"
    openbox >/dev/null 2>&1 &
    servers+=($!)
    waitfor "wmctrl -m" || fail "openbox did not start"
    (cd "$run" && "$program" --device window --record run.gif --frames frames </dev/null \
        >out.txt 2>err.txt; echo $? >status) &
    window=$(timeout 30 xdotool search --sync --name '^bezierview$' | head -1)
    waitfor "xdotool windowactivate --sync $window" || fail "the window took no focus"
    sleep 0.3
    xdotool key x  # the help screen, shown in the window
    framewritten "$run" 1
    xdotool key Right
    framewritten "$run" 2
    xdotool key Escape
    # The closing report, light grey text in the window, waits for its key there.
    waitfor "xwd -silent -id $window | convert xwd:- -unique-colors txt:- | grep -qi AAAAAA" ||
        fail "window: no closing report shown"
    xdotool key x
    waitfor "[ -s '$run/status' ]" || fail "window: the program did not end"
    [ "$(cat "$run/status")" = 0 ] || fail "window: status $(cat "$run/status"): $(cat "$run/err.txt")"
    grep -q 'Os ultimos pontos' "$run/out.txt" || fail "window: no closing report"
    checkrecording window "$run"
else
    skipcase "window: this build has no window module"
fi

run="$work/terminal"
mkdir -p "$run"
tmux -S "$work/tmux" new-session -d -x 100 -y 40 \
    "cd '$run' && '$program' --device terminal --record run.gif --frames frames 2>err.txt; echo \$? >status"
sleep 0.5
waitfor "tmux -S '$work/tmux' capture-pane -p | grep -q 'Pressione qualquer tecla'" ||
    fail "terminal: no help screen"
tmux -S "$work/tmux" send-keys x
framewritten "$run" 1
tmux -S "$work/tmux" send-keys Right
framewritten "$run" 2
tmux -S "$work/tmux" send-keys Escape
waitfor "[ -s '$run/status' ]" || fail "terminal: the program did not end"
[ "$(cat "$run/status")" = 0 ] || fail "terminal: status $(cat "$run/status"): $(cat "$run/err.txt")"
checkrecording terminal "$run"

finish record_devices
