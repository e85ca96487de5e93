#!/usr/bin/env bash
# The viewer in a terminal, driven as a user would: in a detached tmux pane of 160 x 50, keys
# sent with send-keys, the pane captured at each step. Each run checks that the terminal was
# given back exactly (stty -g before and after, alternate screen left, cursor shown, mouse
# reporting off), whether the viewer ends by Esc, by SIGINT, SIGTERM or SIGHUP (which act as
# Esc) or by a crash; the last run drives the viewer with the mouse's reports.
set -euo pipefail

build=$1
bin=$build/bezierview
source "$(dirname "$0")/lib/common.sh"
[ -x "$bin" ] || skip "$bin is not built in this tree"
command -v tmux >/dev/null || { fail "tmux is not installed"; exit 1; }

export LC_ALL=C.UTF-8
unset BEZIERVIEW_CELLS  # the default cells, braille, whatever the caller's choice
unset SSH_CONNECTION SSH_TTY  # a local session unless a run says otherwise
scratchfolder work terminal_tmux
socket=bezierview-terminal-$$
tm() { tmux -L "$socket" -f /dev/null "$@"; }
atcleanup 'tm kill-server'

# The first failure ends the run, with the pane as it was.
stopatfailure
showfailure() {
  [ -f "$work/screen" ] && { echo "--- the pane shows:"; cat "$work/screen"; }
}

# A pane whose shell notes the terminal's settings, runs the viewer (noting its process id,
# with a trace, and the environment words given after the name) and notes the settings again.
start() {
  local name=$1
  local environment=${*:2}
  cat >"$work/$name.sh" <<SCRIPT
stty -g >"$work/$name.before"
sh -c 'echo \$\$ >"$work/$name.pid"; exec env $environment "$bin" --device terminal --trace "$work/$name.trace"'
echo \$? >"$work/$name.status"
stty -g >"$work/$name.after"
exec sleep 600
SCRIPT
  tm new-session -d -s "$name" -x 160 -y 50 "bash $work/$name.sh"
  title "$name" >"$work/$name.title"
}

# Whether the program has any-motion mouse reporting and its SGR form on in the pane.
mouseflags() { tm display-message -p -t "$1" '#{mouse_any_flag} #{mouse_sgr_flag}'; }

# The pane's title, which tmux sets from the title sequences the program sends.
title() { tm display-message -p -t "$1" '#{pane_title}'; }

capture() { tm capture-pane -p -t "$1" >"$work/screen" 2>/dev/null || true; }

# Whether the pane shows an extended regular expression (captured into $work/screen).
paneshows() {
  capture "$1"
  grep -qE -- "$2" "$work/screen"
}

# Waits up to ten seconds for the pane to show an extended regular expression.
waitforpane() {
  waitfor -t 10 paneshows "$1" "$2" || fail "$1: the pane never showed '$2'"
}

# The picture's characters: braille cells, U+2800 to U+28FF.
picturecells() { LC_ALL=C grep -o $'\xe2[\xa0-\xa3].' "$work/screen" | wc -l; }

expectpicture() {
  local name=$1 what=$2
  local count
  count=$(picturecells)
  [ "$count" -ge 200 ] || fail "$name: only $count picture characters after $what"
}

# Waits until the screen shows a frame other than the one saved as $2.
panechanged() {
  capture "$1"
  ! cmp -s "$work/screen" "$2"
}
waitforchange() {
  waitfor -t 10 panechanged "$1" "$2" || fail "$1: the frame did not change"
  sleep 0.2
  capture "$1"
}

# Point 5 stands far above the screen's top at the start, so its label is left out.
expectlabels() {
  local name=$1
  for n in 1 2 3 4 6 7 8 9; do
    grep -qE "(^|[^0-9A-Za-z])$n([^0-9A-Za-z]|$)" "$work/screen" || fail "$name: no label $n"
  done
}

waitforfile() {
  waitfor -t 10 test -s "$1" || fail "no $1"
}

# The report on the text screen and the terminal as it was found.
expectgivenback() {
  local name=$1 centre=$2
  waitforpane "$name" "Os ultimos pontos de controle mostrados sao:"
  grep -qF "P[1][1] = (  0.0,   0.0, $centre)" "$work/screen" || fail "$name: report of P[1][1]"
  waitforfile "$work/$name.after"
  cmp -s "$work/$name.before" "$work/$name.after" ||
    fail "$name: stty -g $(cat "$work/$name.before") before, $(cat "$work/$name.after") after"
  [ "$(tm display-message -p -t "$name" '#{alternate_on}')" = 0 ] ||
    fail "$name: still on the alternate screen"
  [ "$(tm display-message -p -t "$name" '#{cursor_flag}')" = 1 ] || fail "$name: cursor hidden"
  [ "$(mouseflags "$name")" = "0 0" ] || fail "$name: mouse reporting left on"
  [ "$(title "$name")" = "$(cat "$work/$name.title")" ] ||
    fail "$name: pane title '$(title "$name")', was '$(cat "$work/$name.title")'"
}

viewerpid() {
  waitforfile "$work/$1.pid"
  cat "$work/$1.pid"
}

# Esc: F1 at the help screen, then F1, F2, Alt-F5, Right, a new size, Esc.
start esc
waitforpane esc "ESC: encerra o programa"
tm send-keys -t esc F1
waitforpane esc "Pressione F2 para ver os numeros dos pontos"
expectpicture esc "the help screen's F1"
cp "$work/screen" "$work/noaxes"
tm send-keys -t esc F1
waitforchange esc "$work/noaxes"
expectpicture esc F1
grep -qF "Pressione F2" "$work/screen" || fail "esc: F2 hint gone after F1"
cp "$work/screen" "$work/axes"
tm send-keys -t esc F2
waitforpane esc "Pressione Ctrl-Fn"
expectpicture esc F2
expectlabels esc
tm send-keys -t esc M-F5
waitforpane esc "Pressione F2 para ver"
sleep 0.3
capture esc
expectpicture esc Alt-F5
cmp -s "$work/screen" "$work/axes" && fail "esc: Alt-F5 did not raise the centre"
cp "$work/screen" "$work/raised"
tm send-keys -t esc Right
waitforchange esc "$work/raised"
expectpicture esc Right
cp "$work/screen" "$work/right"
tm resize-window -t esc -x 100 -y 30
waitforchange esc "$work/right"
expectpicture esc "a new size"
widest=$(wc -L <"$work/screen")
[ "$widest" -le 100 ] || fail "esc: a line of $widest characters at 100 columns"
tm send-keys -t esc Escape
expectgivenback esc " 12.0"
echo "ok: Esc"

# SIGINT, SIGTERM and SIGHUP act as Esc: the closing report still comes.
for signal in INT TERM HUP; do
  name=sig$signal
  start "$name"
  waitforpane "$name" "ESC: encerra o programa"
  tm send-keys -t "$name" Space
  waitforpane "$name" "Pressione Ctrl-Fn"
  expectpicture "$name" "the help screen's key"
  expectlabels "$name"
  kill -"$signal" "$(viewerpid "$name")"
  expectgivenback "$name" " 11.0"
  echo "ok: SIG$signal"
done

# A crash still gives the terminal back (and ends the program as the signal would).
start crash
waitforpane crash "ESC: encerra o programa"
tm send-keys -t crash Space
waitforpane crash "Pressione Ctrl-Fn"
kill -SEGV "$(viewerpid crash)"
waitforfile "$work/crash.after"
[ "$(cat "$work/crash.status")" -ne 0 ] || fail "crash: status 0"
cmp -s "$work/crash.before" "$work/crash.after" || fail "crash: stty -g differs"
[ "$(tm display-message -p -t crash '#{alternate_on}')" = 0 ] || fail "crash: alternate screen"
[ "$(tm display-message -p -t crash '#{cursor_flag}')" = 1 ] || fail "crash: cursor hidden"
[ "$(mouseflags crash)" = "0 0" ] || fail "crash: mouse reporting left on"
echo "ok: crash"

# Ctrl-Z in a shell with job control: the job stops with the terminal given back, fg brings
# the picture back, and neither Ctrl-Z nor the typed fg reaches the program as keys.
tm new-session -d -s suspend -x 160 -y 50 "env PS1='shell> ' bash --norc --noprofile -i"
title suspend >"$work/suspend.title"
waitforpane suspend "shell>"
tm send-keys -t suspend "stty -g >$work/suspend.before" Enter
tm send-keys -t suspend "$bin --device terminal" Enter
waitforpane suspend "ESC: encerra o programa"
tm send-keys -t suspend Space
waitforpane suspend "Pressione Ctrl-Fn"
tm send-keys -t suspend C-z
waitforpane suspend "Stopped"
[ "$(tm display-message -p -t suspend '#{alternate_on}')" = 0 ] || fail "suspend: alternate screen"
[ "$(tm display-message -p -t suspend '#{cursor_flag}')" = 1 ] || fail "suspend: cursor hidden"
[ "$(mouseflags suspend)" = "0 0" ] || fail "suspend: mouse reporting left on while stopped"
tm send-keys -t suspend "stty -g >$work/suspend.stopped" Enter
waitforfile "$work/suspend.stopped"
cmp -s "$work/suspend.before" "$work/suspend.stopped" || fail "suspend: stty -g differs while stopped"
tm send-keys -t suspend "fg" Enter
waitforpane suspend "Pressione Ctrl-Fn"
expectpicture suspend "fg"
[ "$(mouseflags suspend)" = "1 1" ] || fail "suspend: no mouse reporting after fg"
tm send-keys -t suspend Escape
waitforpane suspend "Os ultimos pontos de controle mostrados sao:"
tm send-keys -t suspend "echo status \$?" Enter
waitforpane suspend "status 0"
grep -qF "P[1][1] = (  0.0,   0.0,  11.0)" "$work/screen" || fail "suspend: a key reached the program"
grep -qF "P[2][2] = (  5.0,   5.0,   1.0)" "$work/screen" || fail "suspend: the typed fg moved a point"
tm send-keys -t suspend "stty -g >$work/suspend.after" Enter
waitforfile "$work/suspend.after"
cmp -s "$work/suspend.before" "$work/suspend.after" || fail "suspend: stty -g differs after"
[ "$(title suspend)" = "$(cat "$work/suspend.title")" ] || fail "suspend: pane title changed"
echo "ok: Ctrl-Z"

# An arrow whose bytes arrive 200 ms apart, as over a slow network. A remote session
# (SSH_CONNECTION set) waits long enough and reads Up; a local one takes the lone Esc for the
# Esc key after its short wait and ends, which shows that the bytes really came apart. (tmux
# does not speak the kitty keyboard protocol, so neither run has it; the terminal tests cover
# the protocol.)
loopkeys() { grep '^getch' "$work/$1.trace" | sed 1d | cut -d' ' -f2 | tr '\n' ' '; }
splitup() {
  tm send-keys -t "$1" -H 1b
  sleep 0.2
  tm send-keys -t "$1" -l '[A'
}

start remote SSH_CONNECTION=192.0.2.1
waitforpane remote "ESC: encerra o programa"
tm send-keys -t remote Space
waitforpane remote "Pressione Ctrl-Fn"
splitup remote
sleep 1
[ -f "$work/remote.status" ] && fail "remote: the split arrow ended the session"
# The trace is written whole when the program ends (under a temporary name until then), so
# the keys the loop read are checked after Esc.
tm send-keys -t remote Escape
expectgivenback remote " 11.0"
[ "$(loopkeys remote)" = "0 72 27 " ] || fail "remote: the loop read '$(loopkeys remote)'"
echo "ok: a remote session reads a split arrow as the arrow"

start local
waitforpane local "ESC: encerra o programa"
tm send-keys -t local Space
waitforpane local "Pressione Ctrl-Fn"
splitup local
expectgivenback local " 11.0"
[ "$(loopkeys local)" = "27 " ] || fail "local: the loop read '$(loopkeys local)', not Esc"
echo "ok: a local session takes a lone Esc for Esc"

# The mouse, as xterm's SGR reports typed into the pane: reporting is on only while the
# picture is shown; four notches of the wheel down, a drag up from point 5's marker, a drag
# on the view and a notch up are PgDn, Alt-F5, arrows and PgUp, which replay alike headless.
# The pane's 160 x 50 cells, of the shape 1 x 2 (tmux gives no pixel size), show the 4:3
# picture in 133 columns from column 13 (from 0): screen pixel (x, y) is in the cell of
# column 13 + x * 133 / 640 and row y * 50 / 480, from 0.
mousecell() { echo "$((13 + $1 * 133 / 640 + 1)) $(($2 * 50 / 480 + 1))"; }
mousereport() { tm send-keys -t mouse -l $'\e[<'"$1;$2;$3$4"; }
source "$(dirname "$0")/lib/tracedkeys.sh"

"$bin" --device headless --keys "Space PgDn PgDn PgDn PgDn" --trace "$work/zoomed.trace" \
  </dev/null >/dev/null 2>&1 || fail "mouse: the headless run failed"
# Point 5's marker on the last frame: the first of its fifth group of five pixels.
read -r pointx pointy < <(awk '/^frame/{frames++} /^putpixel/ && frames == 4 {n++; if (n == 21) print $2, $3}' "$work/zoomed.trace")
read -r column row < <(mousecell "$pointx" "$pointy")
start mouse
waitforpane mouse "ESC: encerra o programa"
[ "$(mouseflags mouse)" = "0 0" ] || fail "mouse: reporting on at the help screen"
tm send-keys -t mouse Space
waitforpane mouse "Pressione Ctrl-Fn"
[ "$(mouseflags mouse)" = "1 1" ] || fail "mouse: no reporting while the picture is shown"
for notch in 1 2 3 4; do mousereport 65 80 25 M; done
waitforpane mouse "Pressione F2 para ver"
sleep 0.5
mousereport 0 "$column" "$row" M
for step in 1 2 3 4; do mousereport 32 "$column" $((row - step)) M; done
mousereport 0 "$column" $((row - 4)) m
mousereport 0 40 30 M
mousereport 32 50 31 M
mousereport 32 60 32 M
mousereport 0 60 32 m
mousereport 2 60 32 m  # a release of a button never pressed
mousereport 64 80 25 M
sleep 0.5
tm send-keys -t mouse Escape
expectgivenback mouse " 13.0"
keys=$(tracedkeys "$work/mouse.trace")
[ "$(count PgDn "$keys")" = 4 ] && [ "$(count PgUp "$keys")" = 1 ] || fail "mouse: the wheel gave '$keys'"
[ "$(count Alt-F5 "$keys")" = 2 ] || fail "mouse: the drag from point 5's marker gave '$keys'"
[ "$(count Right "$keys")" = 6 ] && [ "$(count Down "$keys")" = 1 ] || fail "mouse: the drag gave '$keys'"
"$bin" --device headless --keys "$keys" --trace "$work/replayed.trace" </dev/null >/dev/null 2>&1 ||
  fail "mouse: the headless replay failed"
cmp -s "$work/mouse.trace" "$work/replayed.trace" ||
  fail "mouse: replaying '$keys' headless draws otherwise"
echo "ok: the mouse's reports are keys that replay alike; a drag from point 5's marker raises it"
