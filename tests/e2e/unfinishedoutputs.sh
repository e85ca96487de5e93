#!/usr/bin/env bash
# Outputs that a run cannot finish: the program killed (SIGKILL) while it writes leaves no
# temporary file where the file system makes files without a name; a file size limit
# (ulimit -f) is a write that failed, status 3, not the end of the program by SIGXFSZ; an
# older frame that was write-protected is not left to pass for the run's own after a frame
# of its number is lost.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
viewer="$1/bezierview"
source "$(dirname "$0")/lib/common.sh"
scratchfolder scratch unfinished
chmod 755 "$scratch" # an unprivileged user's folder lies inside

# Killed while the trace, the recording and the first frames are being written: the keys come
# from a FIFO kept open, the first frame's PNG shows that every output is open.
killed="$scratch/killed"
mkdir "$killed"
if ! python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_TMPFILE | os.O_WRONLY))' \
    "$killed" 2>/dev/null; then
    skipcase "killed run: the file system of $killed makes no unnamed files"
else
    mkfifo "$scratch/keys"
    "$viewer" --device headless --trace "$killed/trace.txt" --record "$killed/run.gif" \
        --svg "$killed/svg" --frames "$killed/frames" <"$scratch/keys" >/dev/null 2>&1 &
    pid=$!
    exec 3>"$scratch/keys"
    printf ' ' >&3
    waitfor test -e "$killed/frames/frame-0001.png" || fail "killed run: no first frame"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    exec 3>&-
    left=$(find "$killed" -name '.part-*' -printf '%P ')
    [ -z "$left" ] || fail "killed run: left $left"
fi

# A file size limit: each output that outgrows it is lost and said, the run ends with status 3,
# and nothing is left under the names of the lost outputs, nor any temporary file.
limited="$scratch/limited"
mkdir "$limited"
keys="Space Alt-F5 Alt-F5 Alt-F6 Alt-F6 Esc"
(
    ulimit -f 16
    exec "$viewer" --device headless --keys "$keys" --trace "$limited/trace.txt" \
        --record "$limited/run.gif" --svg "$limited/svg" >/dev/null 2>"$scratch/limited.err"
)
status=$?
[ "$status" = 3 ] || fail "file size limit: status $status, not 3: $(cat "$scratch/limited.err")"
grep -qF "cannot write the trace file '$limited/trace.txt': File too large" "$scratch/limited.err" ||
    fail "file size limit: the lost trace is not said: $(cat "$scratch/limited.err")"
for lost in trace.txt run.gif; do
    if grep -qF "'$limited/$lost'" "$scratch/limited.err"; then
        [ ! -e "$limited/$lost" ] || fail "file size limit: the lost $lost was left"
    fi
done
left=$(find "$limited" -name '.part-*' -printf '%P ')
[ -z "$left" ] || fail "file size limit: left $left"

# A write-protected older frame of a number that this run could not write: as an unprivileged
# user (root may write anything), each kind of frame.
asuser=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    asuser=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
    if ! "${asuser[@]}" test -x "$viewer"; then
        mkdir "$scratch/programs"
        cp "$viewer" "$scratch/programs/"
        viewer="$scratch/programs/bezierview"
    fi
    "${asuser[@]}" "$viewer" --version >/dev/null 2>&1 || asuser=()
fi
if [ "$(id -u)" -eq 0 ] && [ ${#asuser[@]} -eq 0 ]; then
    skipcase "write-protected frames: running as root, and setpriv cannot run the program as nobody"
else
    for kind in svg frames; do
        folder="$scratch/protected-$kind"
        mkdir "$folder"
        [ ${#asuser[@]} -eq 0 ] || chown nobody "$folder"
        suffix=$([ "$kind" = svg ] && echo svg || echo png)
        old="$folder/frame-0002.$suffix"
        "${asuser[@]}" sh -c 'echo OLD >"$1" && chmod 0444 "$1"' _ "$old"
        "${asuser[@]}" "$viewer" --device headless --keys "Space Alt-F5 Esc" --"$kind" "$folder" \
            >/dev/null 2>"$scratch/protected.err"
        status=$?
        [ "$status" = 3 ] && grep -qF "cannot write $old: Permission denied" "$scratch/protected.err" ||
            fail "write-protected $kind frame: status $status, $(cat "$scratch/protected.err")"
        [ ! -e "$old" ] || fail "write-protected $kind frame: the older frame was left"
        [ -s "$folder/frame-0001.$suffix" ] || fail "write-protected $kind frame: frame 1 not written"
    done
fi

finish "unfinished outputs"
