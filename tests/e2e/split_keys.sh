#!/usr/bin/env bash
# An arrow key whose bytes arrive apart, as over a slow network: in a detached tmux pane the
# viewer gets Esc, then 200 ms later the rest of Up. A session that is remote (SSH_CONNECTION
# set) waits long enough and reads Up; a local one reads the lone Esc as the Esc key after its
# short wait and ends, which shows that the bytes really came apart. (tmux does not speak the
# kitty keyboard protocol, so neither run has it; the terminal tests cover the protocol.)
set -euo pipefail

build=$1
bin=$build/bezierview
if [ ! -x "$bin" ]; then
  echo "SKIP: $bin is not built in this tree yet"
  exit 0
fi
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed" >&2; exit 1; }

export LC_ALL=C.UTF-8
unset SSH_CONNECTION SSH_TTY
work=$(mktemp -d)
socket=bezierview-split-$$
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -f "$work/screen" ] && { echo "--- the pane shows:"; cat "$work/screen"; }
  [ -f "$work/$name.trace" ] && { echo "--- the trace's keys:"; grep '^getch' "$work/$name.trace"; }
  exit 1
}

# A pane that runs the viewer with the environment given, a trace, and notes its status.
start() {
  local name=$1 environment=$2
  cat >"$work/$name.sh" <<SCRIPT
$environment "$bin" --device terminal --trace "$work/$name.trace"
echo \$? >"$work/$name.status"
exec sleep 600
SCRIPT
  tm new-session -d -s "$name" -x 160 -y 50 "bash $work/$name.sh"
}

capture() { tm capture-pane -p -t "$1" >"$work/screen" 2>/dev/null || true; }

waitfor() {
  local name=$1 pattern=$2
  for _ in $(seq 1 100); do
    capture "$name"
    grep -qE -- "$pattern" "$work/screen" && return 0
    sleep 0.1
  done
  fail "$name: the pane never showed '$pattern'"
}

# The keys the viewer's loop read after the help screen's, one code a line.
loopkeys() { grep '^getch' "$work/$1.trace" | sed 1d | cut -d' ' -f2 | tr '\n' ' '; }

splitup() {
  local name=$1
  tm send-keys -t "$name" -H 1b
  sleep 0.2
  tm send-keys -t "$name" -l '[A'
}

# Remote: the split Up is Up, and the session goes on until Esc.
name=remote
start remote "SSH_CONNECTION='192.0.2.1 50000 192.0.2.2 22'"
waitfor remote "ESC: encerra o programa"
tm send-keys -t remote Space
waitfor remote "Pressione Ctrl-Fn"
splitup remote
sleep 1
[ -f "$work/remote.status" ] && fail "remote: the split arrow ended the session"
[ "$(loopkeys remote)" = "0 72 " ] || fail "remote: the loop read '$(loopkeys remote)', not Up"
tm send-keys -t remote Escape
waitfor remote "Os ultimos pontos de controle mostrados sao:"
[ "$(cat "$work/remote.status")" = 0 ] || fail "remote: status $(cat "$work/remote.status")"
[ "$(loopkeys remote)" = "0 72 27 " ] || fail "remote: the loop read '$(loopkeys remote)'"
echo "ok: remote session reads a split arrow as the arrow"

# Local: the same bytes end the session as Esc.
name=local
start local ""
waitfor local "ESC: encerra o programa"
tm send-keys -t local Space
waitfor local "Pressione Ctrl-Fn"
splitup local
waitfor local "Os ultimos pontos de controle mostrados sao:"
[ "$(loopkeys local)" = "27 " ] || fail "local: the loop read '$(loopkeys local)', not Esc"
echo "ok: local session takes the lone Esc for Esc"
