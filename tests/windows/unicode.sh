#!/usr/bin/env bash
# Text in and out under wine, whatever the code pages: the arguments reach the programs as
# typed (UTF-16 from Windows, UTF-8 inside), file names reach the file system as given (a
# non-ASCII folder is exactly that folder, a path past MAX_PATH works), and a console shows
# the Portuguese texts as they are meant, in UTF-8 or, with --console cp437, the original
# bytes in code page 437.
# Called as: unicode.sh PROGRAM_DIR SOURCE_DIR (PROGRAM_DIR has the wine wrappers); the
# normal build's viewer, for its messages, is found through BEZIER_REFERENCE_BUILD.
set -euo pipefail
programs=$(cd "$1" && pwd)
reference=${BEZIER_REFERENCE_BUILD:-$2/build}/bezierview
source "$(dirname "$0")/../e2e/lib/common.sh"
stopatfailure
[ -x "$reference" ] || fail "no reference viewer at $reference"
command -v tmux >/dev/null || fail "tmux is missing (scripts/install-deps test)"
scratchfolder work unicode
session=unicode-$$
atcleanup 'tmux kill-session -t "$session"'
cd "$work"

# A folder named in Greek is that folder, and nothing else is made.
mkdir named && cd named
"$programs/bezierview" --device headless --keys "F1 Esc" --frames 'Ωmega' </dev/null >out 2>err ||
    fail "--frames Ωmega: status $? ($(cat err))"
[ -f 'Ωmega/frame-0001.png' ] || fail "no frames in Ωmega: $(ls)"
[ "$(ls | sort | tr '\n' ' ')" = "err out Ωmega " ] || fail "other folders made: $(ls)"
rm -r 'Ωmega'
"$programs/bezierplot" --renderer dots --png 'Aço ∂.png' </dev/null >out 2>err ||
    fail "bezierplot --png 'Aço ∂.png': $(cat err)"
[ -s 'Aço ∂.png' ] || fail "bezierplot wrote no 'Aço ∂.png': $(ls)"
# A file read by the C library: its name in the UTF-8 code page of the programs' manifest.
"$programs/bezierplot" --renderer dots --img 'Ação' </dev/null >out 2>err || fail "bezierplot --img 'Ação': $(cat err)"
"$programs/bezierplot" --img-to-png 'Ação.IMG' 'lida.png' </dev/null >out 2>err ||
    fail "bezierplot --img-to-png 'Ação.IMG': $(cat err)"
cmp -s <(convert 'lida.png' -depth 8 rgb:-) <(convert 'Aço ∂.png' -depth 8 rgb:-) ||
    fail "the picture read back from 'Ação.IMG' is not the one drawn"
cd "$work"
echo "ok: non-ASCII names"

# Frames and a trace 300 characters and more down.
deep=$work/$(printf 'd%.0s' $(seq 1 120))/$(printf 'e%.0s' $(seq 1 180))
mkdir -p "$(dirname "$deep")"
[ "${#deep}" -gt 300 ] || fail "the long path is only ${#deep} characters"
"$programs/bezierview" --device headless --keys "F1 Esc" --frames "$deep" --trace "$deep.trace" \
    </dev/null >out 2>err || fail "a ${#deep}-character path: status $? ($(cat err))"
[ -f "$deep/frame-0001.png" ] && [ -s "$deep.trace" ] || fail "nothing written down the long path"
echo "ok: a ${#deep}-character path"

# A key word in Portuguese is echoed as typed, and as the normal build echoes it.
status=0
"$programs/bezierview" --device headless --keys "Espaço Esc" </dev/null >out 2>err || status=$?
"$reference" --device headless --keys "Espaço Esc" </dev/null >reference.out 2>reference.err || true
[ "$status" = 2 ] || fail "--keys 'Espaço Esc' gave status $status"
cmp -s err reference.err || fail "the message differs: $(cat err) | $(cat reference.err)"
grep -qF "unknown key 'Espaço'" err || fail "the message does not name Espaço: $(cat err)"
echo "ok: --keys Espaço"

# A frames folder whose name Windows would shorten ("fr " makes "fr") is refused unmade.
status=0
"$programs/bezierview" --device headless --keys "F1 Esc" --frames "fr " </dev/null >out 2>err || status=$?
[ "$status" = 2 ] || fail "--frames 'fr ' gave status $status"
[ ! -e fr ] && [ ! -e "fr " ] || fail "--frames 'fr ' made a folder"
echo "ok: --frames 'fr '"

# A real console (wine gives one to a program started on a terminal): the texts as meant.
# Standard input is NUL, so the console is the program's output only.
for console in utf8 cp437; do
    tmux new-session -d -s "$session" -x 100 -y 50 \
        "LANG=C.UTF-8 $programs/bezierview --console $console --device headless --keys Esc </dev/null; echo status \$?; sleep 60"
    for attempt in $(seq 1 600); do
        tmux capture-pane -p -t "$session" | grep -q '^status' && break
        sleep 0.1
    done
    tmux capture-pane -p -t "$session" >"pane-$console"
    tmux kill-session -t "$session"
    grep -q '^status 0' "pane-$console" || fail "--console $console: $(cat "pane-$console")"
    grep -q 'ESBOÇO DE UMA SUPERFICIE' "pane-$console" ||
        fail "--console $console: the console shows $(grep 'SUPERFICIE' "pane-$console")"
done
echo "ok: the console's texts"

# Redirected, the bytes are as they always were: UTF-8, or code page 437 when asked.
"$programs/bezierview" --device headless --keys Esc </dev/null >utf8.out 2>&1
grep -q 'ESBOÇO' utf8.out || fail "standard output lost its UTF-8"
"$programs/bezierview" --console cp437 --device headless --keys Esc </dev/null >cp437.out 2>&1
grep -q $'ESBO\x80O' cp437.out || fail "--console cp437 lost its original bytes"
echo "ok: redirected bytes"
