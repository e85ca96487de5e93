#!/usr/bin/env bash
# Faults around a run of bezierview: a frames folder that vanishes or has no room, a trace
# file on a full disk, standard output closed or a pipe that breaks. Each must give a clear
# message on standard error (or none where the user closed the stream), never hang, and the
# run must still end with its closing report; frames or a trace lost end it with status 3.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
program="$1/bezierview"
source "$(dirname "$0")/lib/common.sh"
scratchfolder scratch faults

# The closing report's line for the centre point after one Alt-F5.
raisedcentre='P[1][1] = (  0.0,   0.0,  12.0)'

expectreport() {  # test, output file
    grep -qF "$raisedcentre" "$2" || fail "$1: no closing report with the raised centre point"
}

expectonce() {  # test, file, text
    local count
    count=$(grep -cF -- "$3" "$2")
    [ "$count" -eq 1 ] || fail "$1: '$3' said $count times, not once, on standard error: $(cat "$2")"
}

# Keys written one by one into a pipe, so that the folder can be taken away mid-run.
frames="$scratch/frames"
mkfifo "$scratch/keys"
timeout 60 "$program" --device headless --frames "$frames" <"$scratch/keys" \
    >"$scratch/vanish.out" 2>"$scratch/vanish.err" &
runner=$!
exec 7>"$scratch/keys"
# The help screen's key, Alt-F5 (a 0 byte and its second code: one key) and Right: three
# frames are complete when the program waits for the next key.
printf 'x\0\154M' >&7
for _ in $(seq 200); do
    [ -e "$frames/frame-0003.png" ] && break
    sleep 0.05
done
[ -e "$frames/frame-0003.png" ] || fail "vanishing folder: the first frames were not written"
rm -rf "$frames"
printf 'MMM' >&7
sleep 0.3
mkdir "$frames"
printf 'M\033' >&7
exec 7>&-
wait "$runner"
status=$?
[ "$status" -eq 3 ] || fail "vanishing folder: status $status, not 3 for frames or a trace lost"
expectreport "vanishing folder" "$scratch/vanish.out"
expectonce "vanishing folder" "$scratch/vanish.err" "cannot write $frames/frame-0004.png: No such file or directory"
expectonce "vanishing folder" "$scratch/vanish.err" "3 frames could not be written to $frames"
[ -e "$frames/frame-0007.png" ] || fail "vanishing folder: frames not written again once it is back"

# A folder where no frame fits: every write fails for want of room (a file size limit stands
# in for a full disk; its signal is ignored, as a full disk sends none).
(
    trap '' XFSZ
    ulimit -f 1
    exec timeout 60 "$program" --device headless --keys "x Alt-F5 F1 F1" --frames "$scratch/full"
) >"$scratch/full.out" 2>"$scratch/full.err"
status=$?
[ "$status" -eq 3 ] || fail "full folder: status $status, not 3 for frames or a trace lost"
expectreport "full folder" "$scratch/full.out"
expectonce "full folder" "$scratch/full.err" "cannot write $scratch/full/frame-0001.png: File too large"
expectonce "full folder" "$scratch/full.err" "4 frames could not be written"
[ -z "$(ls -A "$scratch/full")" ] || fail "full folder: half-written frames left behind"

# A trace file on a full disk.
timeout 60 "$program" --device headless --keys "x Alt-F5 F1 F1" --trace /dev/full \
    >"$scratch/trace.out" 2>"$scratch/trace.err"
status=$?
[ "$status" -eq 3 ] || fail "full trace: status $status, not 3 for frames or a trace lost"
expectreport "full trace" "$scratch/trace.out"
expectonce "full trace" "$scratch/trace.err" "cannot write the trace file '/dev/full': No space left on device"

# A pipe that breaks after ten bytes: the run ends, and its trace is whole.
timeout 60 "$program" --device headless --keys "x Alt-F5 F1 F1 Right Right" \
    --trace "$scratch/pipe.trace" 2>"$scratch/pipe.err" | head -c 10 >"$scratch/pipe.out"
status=${PIPESTATUS[0]}
[ "$status" -ne 124 ] || fail "broken pipe: the program hung"
[ "$(tail -n 1 "$scratch/pipe.trace")" = "closegraph" ] || fail "broken pipe: the trace is cut short"
[ "$(wc -c <"$scratch/pipe.out")" -eq 10 ] || fail "broken pipe: not the first ten bytes"

# Standard output closed: nothing of the console text lands in the trace file, which would
# otherwise be given standard output's number; the closing report is lost, and that is said.
timeout 60 "$program" --device headless --keys "x Alt-F5" --trace "$scratch/closed.trace" \
    2>"$scratch/closed.err" >&-
status=$?
[ "$status" -eq 1 ] || fail "closed output: status $status"
expectonce "closed output" "$scratch/closed.err" \
    "bezierview: cannot write to standard output: Bad file descriptor"
[ "$(head -n 1 "$scratch/closed.trace")" = "getch 120" ] ||
    fail "closed output: the trace does not begin with the help screen's key: $(head -c 80 "$scratch/closed.trace")"
grep -q "ESBO" "$scratch/closed.trace" && fail "closed output: the help screen went into the trace"
[ "$(tail -n 1 "$scratch/closed.trace")" = "closegraph" ] || fail "closed output: the trace is cut short"

# Standard input closed, keys from nowhere: its end is Esc, and the report follows.
timeout 60 "$program" --device headless <&- >"$scratch/noinput.out" 2>"$scratch/noinput.err"
status=$?
[ "$status" -eq 0 ] || fail "closed input: status $status"
grep -qF 'P[1][1] = (  0.0,   0.0,  11.0)' "$scratch/noinput.out" ||
    fail "closed input: no closing report"

# Output that cannot reach standard output (a full disk, a closed stream): one message on
# standard error and status 1, for the closing report, the help and a picture alike.
plotter="$1/bezierplot"
lost=(
    "report on a full disk|/dev/full|$program --device headless --keys=F1|No space left on device"
    "help on a full disk|/dev/full|$program --help|No space left on device"
    "help to a closed stream|-|$program --help|Bad file descriptor"
    "plot help on a full disk|/dev/full|$plotter --help|No space left on device"
    "picture to a closed stream|-|$plotter --png /dev/stdout|cannot write /dev/stdout: Bad file descriptor"
    "picture as - to a closed stream|-|$plotter --png -|cannot write -: Bad file descriptor"
)
for row in "${lost[@]}"; do
    IFS='|' read -r what target command reason <<<"$row"
    if [ "$target" = "-" ]; then
        timeout 60 $command >&- 2>"$scratch/lost.err"
    else
        timeout 60 $command >"$target" 2>"$scratch/lost.err"
    fi
    status=$?
    [ "$status" -eq 1 ] || fail "$what: status $status"
    expectonce "$what" "$scratch/lost.err" "$reason"
done

finish faults
