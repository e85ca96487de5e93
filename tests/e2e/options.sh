#!/usr/bin/env bash
# The command line as a user meets it, from the programs' tables of options: the bash
# completion written at build time offers every option --help lists and completes their
# values, in a real interactive bash too; the docs name every option and no other; an invalid
# BEZIERVIEW_LANG stops neither --help, --version nor --lang; and every pair of outputs that
# names one file, every output name that cannot be made and --record to standard output is
# status 2 before anything is written.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
source "$(dirname "$0")/lib/common.sh"
completionlib=$(cd "$(dirname "$0")" && pwd)/lib/completion.sh
scratchfolder scratch options
tmuxsocket="e2e_options_$$"
atcleanup 'tmux -L "$tmuxsocket" kill-server'
viewer="$build/bezierview"
plotter="$build/bezierplot"

# The options --help lists: every "--name" that begins a line of the option list.
helpoptions() {
    "$build/$1" --help | sed -n 's/^ \{1,\}\(--[a-z][a-z-]*\).*/\1/p'
}

# The completion as the build wrote it (the file installed), which is what the program prints.
for program in bezierview bezierplot; do
    written="$build/dist/completions/$program"
    "$build/$program" --bash-completion >"$scratch/$program.bash" || fail "$program --bash-completion failed"
    if [ -e "$written" ]; then
        cmp -s "$written" "$scratch/$program.bash" ||
            fail "the completion the build wrote for $program is not what the program prints"
    fi
done

# Completes the words as bash would at the end of the line; prints "words => replies".
completions=$(cd "$scratch" && mkdir -p pictures && touch pictures/one.png trace.txt &&
    COMPLETIONLIB="$completionlib" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source ./bezierview.bash
    source ./bezierplot.bash
    source "$COMPLETIONLIB"
    complete -p bezierview bezierplot
    complete_words _bezierview bezierview --
    complete_words _bezierplot bezierplot --
    complete_words _bezierview bezierview --lang ""
    complete_words _bezierview bezierview --lang = e
    complete_words _bezierview bezierview --device ""
    complete_words _bezierview bezierview --adapter ""
    complete_words _bezierview bezierview --console ""
    complete_words _bezierplot bezierplot --renderer ""
    complete_words _bezierplot bezierplot --adapter ""
    complete_words _bezierplot bezierplot --color 1
    complete_words _bezierview bezierview --keys "Alt-F1 Pg"
    complete_words _bezierview bezierview --trace tr
    complete_words _bezierview bezierview --frames pic
    complete_words _bezierplot bezierplot --img-to-png pictures/one.png pic
    complete_words _bezierview bezierview --continue --de
' 2>&1)
expectcompletion() {  # line expected in the completion output
    grep -qxF -- "$1" <<<"$completions" || fail "completion: no line '$1' in: $completions"
}
expectcompletion "complete -F _bezierview bezierview"
expectcompletion "complete -F _bezierplot bezierplot"
expectcompletion "bezierview -- => $(helpoptions bezierview | tr '\n' ' ' | sed 's/ $//')"
expectcompletion "bezierplot -- => $(helpoptions bezierplot | tr '\n' ' ' | sed 's/ $//')"
expectcompletion "bezierview --lang  => pt en"
expectcompletion "bezierview --lang = e => en"
expectcompletion "bezierview --device  => auto $(sed -n 's/^  --device auto|//p' <<<"$("$viewer" --help)" | tr '|' ' ')"
expectcompletion "bezierview --adapter  => vga ega ega64"
expectcompletion "bezierview --console  => utf8 cp437"
expectcompletion "bezierplot --renderer  => mesh dots shade cells"
expectcompletion "bezierplot --adapter  => vga ega ega64"
expectcompletion "bezierplot --color 1 => 1 10 11 12 13 14 15"
expectcompletion "bezierview --keys Alt-F1 Pg => Alt-F1 PgUp Alt-F1 PgDn"
expectcompletion "bezierview --trace tr => trace.txt"
expectcompletion "bezierview --frames pic => pictures"
expectcompletion "bezierplot --img-to-png pictures/one.png pic => pictures"
expectcompletion "bezierview --continue --de => --device"
[ "$(helpoptions bezierview | wc -l)" -ge 12 ] || fail "too few options in bezierview --help"

# A real interactive bash in tmux: Tab completes an option and, twice, lists its values.
if command -v tmux >/dev/null; then
    cat >"$scratch/bashrc" <<EOF
source /usr/share/bash-completion/bash_completion
source $scratch/bezierview.bash
PS1='ready> '
EOF
    tmux -L "$tmuxsocket" new-session -d -x 120 -y 30 "bash --rcfile $scratch/bashrc -i"
    screen() { tmux -L "$tmuxsocket" capture-pane -p; }
    screenshows() { grep -qE -- "$1" <<<"$(screen)"; }
    # A line of the screen, as a regular expression: up to 10 s, for a hang only.
    waitforscreen() { waitfor -t 10 screenshows "$1"; }
    waitforscreen "ready>" || fail "interactive bash did not start: $(screen)"
    tmux -L "$tmuxsocket" send-keys -l "bezierview --la"
    tmux -L "$tmuxsocket" send-keys Tab
    waitforscreen "bezierview --lang$" || fail "Tab did not complete --la to --lang: $(screen)"
    tmux -L "$tmuxsocket" send-keys Tab Tab
    waitforscreen '^(en +pt|pt +en) *$' ||
        fail "Tab Tab after --lang did not list pt and en: $(screen)"
else
    fail "tmux is not installed"
fi

# The docs and the tables: every option of either program is told in docs/ or the README,
# and every option a documented command line gives a program is in its table.
documents=("$source"/README.md "$source"/docs/*.md)
for program in bezierview bezierplot; do
    for option in $(helpoptions "$program"); do
        grep -qF -- "$option" "${documents[@]}" || fail "no page of docs/ tells $program $option"
    done
done
for program in bezierview bezierplot; do
    known=$(helpoptions "$program")
    used=$(grep -ohE "(^|[\`/ ])$program( +[^\`|;&<>]*)?" "${documents[@]}" |
        grep -oE -- " --[a-z][a-z-]*" | sort -u)
    for option in $used; do
        grep -qxF -- "$option" <<<"$known" || fail "the docs give $program $option, which it has not"
    done
done

# BEZIERVIEW_LANG: an invalid value is said, and status 2, only for a run that needs it.
for words in "--help" "--version" "--lang pt --device headless --keys Esc"; do
    # shellcheck disable=SC2086
    BEZIERVIEW_LANG=klingon "$viewer" $words >"$scratch/lang.out" 2>"$scratch/lang.err" </dev/null
    status=$?
    [ "$status" = 0 ] && [ ! -s "$scratch/lang.err" ] ||
        fail "BEZIERVIEW_LANG=klingon bezierview $words: status $status, $(cat "$scratch/lang.err")"
done
BEZIERVIEW_LANG=klingon "$viewer" --device headless --keys Esc >/dev/null 2>"$scratch/lang.err"
status=$?
[ "$status" = 2 ] && grep -qF "invalid value 'klingon' for BEZIERVIEW_LANG" "$scratch/lang.err" ||
    fail "BEZIERVIEW_LANG=klingon without --lang: status $status, $(cat "$scratch/lang.err")"

# Output names, run from a folder of their own (SUB: a folder in it; LONG: a last name of 300
# characters; HERE: the folder's absolute name). Every row must be refused with status 2,
# nothing left in the folder but SUB (and the frames folders, made first), and the message
# must say the part given.
# what | says | program and options
work="$scratch/outputs"
long=$(printf 'n%.0s' $(seq 300))
refused=(
    "one file twice|name the same file|$viewer --record same.txt --trace same.txt"
    "one file through ..|name the same file|$viewer --record same.gif --trace SUB/../same.gif"
    "a trace over a frame|names a frame file of --frames|$viewer --frames f --trace f/frame-0001.png"
    "a trace over a later frame|names a frame file of --frames|$viewer --frames f --trace ./f/frame-0123.png"
    "a trace over an SVG frame|names a frame file of --svg|$viewer --svg s --trace s/frame-0002.svg"
    "a recording over an SVG frame|names a frame file of --svg|$viewer --svg s --record s/frame-0001.svg"
    "the GIF to standard output|cannot write to standard output|$viewer --record -"
    "the GIF to /dev/stdout|cannot write to standard output|$viewer --record /dev/stdout"
    "a trace in no folder|No such file or directory|$viewer --trace none/t.txt"
    "a recording in no folder|No such file or directory|$viewer --record none/r.gif"
    "a trace of a long name|File name too long|$viewer --trace LONG"
    "a recording of a long name|File name too long|$viewer --record LONG.gif"
    "plot ./|name the same file|$plotter --png n1.png --trace ./n1.png"
    "plot absolute|name the same file|$plotter --png n1.png --trace HERE/n1.png"
    "plot ..|name the same file|$plotter --png n1.png --trace SUB/../n1.png"
    "plot image name|name the same file|$plotter --img SUB/x --svg ./SUB/x.IMG"
    "plot conversion output|name the same file|$plotter --img-to-png SUB/../in.img out.png --trace ./out.png"
    "plot PNG in no folder|No such file or directory|$plotter --png none/p.png"
    "plot SVG of a long name|File name too long|$plotter --svg LONG.svg"
    "plot trace of a long name|File name too long|$plotter --png p.png --trace LONG"
    "plot image of a long name|File name too long|$plotter --img LONG"
    "plot conversion of a long name|File name too long|$plotter --img-to-png in.img LONG.png"
)
for row in "${refused[@]}"; do
    IFS='|' read -r what says command <<<"$row"
    rm -rf "$work"
    mkdir -p "$work/SUB"
    command=${command//LONG/$long}
    command=${command//HERE/$work}
    viewerwords=()
    [[ $command == "$viewer "* ]] && viewerwords=(--device headless --keys "Right Esc")
    # shellcheck disable=SC2086
    (cd "$work" && exec $command "${viewerwords[@]}") >"$scratch/out" 2>"$scratch/err" </dev/null
    status=$?
    left=$(cd "$work" && find . -mindepth 1 -not -path ./SUB -not -path ./f -not -path ./s | sort)
    [ "$status" = 2 ] || fail "$what: status $status, not 2: $(head -c 300 "$scratch/err")"
    grep -qF -- "$says" "$scratch/err" || fail "$what: standard error does not say '$says': $(head -c 300 "$scratch/err")"
    [ -z "$left" ] || fail "$what: files written: $left"
    [ ! -s "$scratch/out" ] || fail "$what: standard output got $(wc -c <"$scratch/out") bytes"
done

finish options
