#!/usr/bin/env bash
# The viewer in a tmux pane with its standard output redirected to a file, as
# `bezierview > report.txt`: the picture is drawn on the pane (the keys' terminal), the help
# screen is shown there too so that the user knows a key is awaited, and the file receives
# exactly the bytes a run without a terminal writes for the same keys. The keys are Space and
# then 3,000 `h` pasted at once (each the code of Alt-F1, raising point 1), more than the
# terminal device's queue of keys holds: every one of them must arrive.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

build=$1
bin=$build/bezierview
[ -x "$bin" ] || skip "$bin is not built in this tree yet"
command -v tmux >/dev/null || { fail "tmux is not installed"; finish terminal_redirect; }

export LC_ALL=C.UTF-8
unset BEZIERVIEW_CELLS BEZIERVIEW_LANG SSH_CONNECTION SSH_TTY
scratchfolder work redirect
socket=bezierview-redirect-$$
tm() { tmux -L "$socket" -f /dev/null "$@"; }
atcleanup 'tm kill-server'

# Each step builds on the one before: the first failure ends the script with the pane shown.
stopatfailure
showfailure() { [ -f "$work/screen" ] && { echo "--- the pane shows:"; cat "$work/screen"; }; }

capture() { tm capture-pane -p -t redirect >"$work/screen" 2>/dev/null || true; }
panematches() { capture && LC_ALL=C grep -qE -- "$1" "$work/screen"; }

# Until the pane shows an extended regular expression.
waitforpane() { waitfor panematches "$1" || fail "the pane never showed '$1'"; }

pasted=3000

cat >"$work/run.sh" <<SCRIPT
"$bin" >"$work/report.txt"
echo \$? >"$work/status"
exec sleep 600
SCRIPT
tm new-session -d -s redirect -x 160 -y 50 "bash $work/run.sh"

# The help screen on the pane, though standard output is the file.
waitforpane 'Pressione qualquer tecla para continuar'
grep -qF 'Alt-Fn: desloca para cima' "$work/screen" || fail "the whole help is not shown"
tm send-keys -t redirect Space
waitforpane $'\xe2[\xa0-\xa3]'  # the picture's braille cells
tm set-buffer -b keys "$(printf 'h%.0s' $(seq 1 "$pasted"))"
tm paste-buffer -b keys -t redirect
tm send-keys -t redirect Escape
waitfor test -s "$work/status" || fail "the viewer did not end after Esc"
[ "$(cat "$work/status")" = 0 ] || fail "status $(cat "$work/status")"

# The same keys without a terminal: the file must hold those bytes, help and report alike.
script="Space $(printf 'h %.0s' $(seq 1 "$pasted"))Esc"
"$bin" --device headless --keys "$script" >"$work/expected.txt" ||
  fail "the headless run failed"
cmp "$work/expected.txt" "$work/report.txt" || {
  diff "$work/expected.txt" "$work/report.txt" | head -20
  fail "the file is not what a run without a terminal writes"
}
grep -qF 'P[0][0] = (' "$work/report.txt" || fail "no report in the file"
tm kill-session -t redirect

# Standard output a pipe whose other end shows it (tee): the help is there once, not twice.
cat >"$work/tee.sh" <<SCRIPT
"$bin" | tee "$work/tee.txt"
exec sleep 600
SCRIPT
tm new-session -d -s redirect -x 160 -y 50 "bash $work/tee.sh"
# Any second copy is written before the key is read, so it stands on the screen given back.
waitforpane 'Pressione qualquer tecla para continuar'
tm send-keys -t redirect Space
waitforpane $'\xe2[\xa0-\xa3]'
tm send-keys -t redirect Escape
waitforpane 'Os ultimos pontos de controle'
[ "$(grep -c 'Pressione qualquer tecla para continuar' "$work/screen")" = 1 ] ||
  fail "the help is shown twice through tee"
finish terminal_redirect
