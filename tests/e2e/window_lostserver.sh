#!/usr/bin/env bash
# The X server gone just as the window shows its first picture, while the window's first
# events are still on their way: the program ends as when it goes later, with the closing report, one line on
# standard error and status 0, never by a signal. The server, the program and a busy loop
# share one processor, so that the program is still handling those events when the server
# goes; ten times, since where it is then differs from run to run.
# Called as: window_lostserver.sh BUILD_DIR SOURCE_DIR
set -uo pipefail

build=$(cd "$1" && pwd)
program=$build/bezierview
source "$(dirname "$0")/lib/common.sh"
[ -x "$program" ] || skip "$program is not built"
for tool in Xvfb xdotool xwd convert taskset; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
scratchfolder work window_lostserver

busypid=""
atcleanup '[ -z "$busypid" ] || kill "$busypid" 2>/dev/null'
# The last processor this script may run on.
cpu=$(taskset -cp $$ | sed 's/.*[,: -]//')

for run in $(seq 10); do
    rm -f "$work/status"
    taskset -c "$cpu" timeout 60 sh -c 'while :; do :; done' &
    busypid=$!
    startxserver "$work" 1920x1080 taskset -c "$cpu" || break
    (cd "$work" && taskset -c "$cpu" "$program" --device window </dev/null >"$work/out.txt" 2>"$work/err.txt"
     echo $? >"$work/status") &
    window=""
    waitfor "window=\$(xdotool search --class bezierview | head -1); [ -n \"\$window\" ]" ||
        fail "run $run: no window"
    # Once the help screen is on show (more colours than the black of a new window), the
    # window is open: the server goes while the first key is waited for.
    waitfor "[ \"\$(xwd -silent -id $window | convert xwd:- -format %k info:)\" -gt 1 ]" ||
        fail "run $run: no help screen in the window"
    kill "$xserverpid"
    wait "$xserverpid" 2>/dev/null
    xserverpid=""
    waitfor "[ -s '$work/status' ]" || { fail "run $run: the program did not end"; break; }
    kill "$busypid"
    wait "$busypid" 2>/dev/null
    busypid=""
    status=$(cat "$work/status")
    [ "$status" = 0 ] || fail "run $run: status $status ($(tr '\n' ' ' <"$work/err.txt"))"
    [ "$(wc -l <"$work/err.txt")" = 1 ] &&
        grep -q "^bezierview: the connection to the display $DISPLAY was lost; ending$" "$work/err.txt" ||
        fail "run $run: not one line about the lost connection: $(cat "$work/err.txt")"
    grep -q "Os ultimos pontos de controle mostrados sao:" "$work/out.txt" ||
        fail "run $run: no closing report"
done
finish window_lostserver
