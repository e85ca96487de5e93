#!/usr/bin/env bash
# The options a user meets at the command line: -h as --help; --lang en and BEZIERVIEW_LANG=en
# for the English help screen, report and hints (the Portuguese run staying byte for byte as
# it was, the English frames differing from it only where the hints are); English without its
# catalogue said once and shown in Portuguese; and --keys SCRIPT --continue going on with
# the keys of standard input once the script is used up.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
build="$1"
source "$(dirname "$0")/lib/common.sh"
scratchfolder scratch languageandkeys
program="$build/bezierview"

# -h is --help.
"$program" --help >"$scratch/help-long" 2>&1
"$program" -h >"$scratch/help-short" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "-h: status $status"
cmp -s "$scratch/help-long" "$scratch/help-short" || fail "-h does not print what --help prints"
grep -qF -- "--continue" "$scratch/help-short" || fail "the help does not tell --continue"
grep -qF -- "--lang pt|en" "$scratch/help-short" || fail "the help does not tell --lang"

# The same keys in Portuguese (without --lang, and with --lang pt over BEZIERVIEW_LANG=en) and
# in English (with --lang en, and with BEZIERVIEW_LANG=en).
keys="Space F2 Alt-F5 F2 Esc"
run() {  # name, then the command's words before the options
    local name=$1
    shift
    "$@" --device headless --keys "$keys" --trace "$scratch/$name.trace" \
        --frames "$scratch/$name" >"$scratch/$name.out" 2>"$scratch/$name.err"
    echo $? >"$scratch/$name.status"
}
run portuguese "$program"
run portugueseoverenglish env BEZIERVIEW_LANG=en "$program" --lang pt
run english "$program" --lang en
run englishbyenvironment env BEZIERVIEW_LANG=en "$program"
for name in portuguese portugueseoverenglish english englishbyenvironment; do
    [ "$(cat "$scratch/$name.status")" = 0 ] || fail "$name: status $(cat "$scratch/$name.status")"
    [ ! -s "$scratch/$name.err" ] || fail "$name: $(cat "$scratch/$name.err")"
done
for pair in "portuguese portugueseoverenglish" "english englishbyenvironment"; do
    set -- $pair
    cmp -s "$scratch/$1.out" "$scratch/$2.out" && cmp -s "$scratch/$1.trace" "$scratch/$2.trace" &&
        diff -r "$scratch/$1" "$scratch/$2" >/dev/null || fail "$2 does not show what $1 shows"
done
expectenglish() {
    grep -qxF -- "$1" "$scratch/english.out" || fail "the English run lacks the line '$1'"
}
expectenglish "*** SKETCH OF A BEZIER SURFACE WITH 9 CONTROL POINTS ***"
expectenglish "  PgUp: brings the graph closer    PgDn: moves the graph away"
expectenglish "  Alt-Fn: moves the n-th control point up"
expectenglish "Press any key to continue"
expectenglish "The last control points shown are:"
expectenglish "    P[1][1] = (  0.0,   0.0,  12.0)"
grep -qE 'Pressione|ESBO|ultimos' "$scratch/english.out" && fail "Portuguese left in the English run"
grep -qxF "Pressione qualquer tecla para continuar" "$scratch/portuguese.out" ||
    fail "the Portuguese run lacks its help screen"
# The traces differ only in the hints' texts, and the frames only in the hints' rows: the
# F2 hint's at 24 and the bottom hint's at 455, 8 rows each.
diff <(grep -v 'Press' "$scratch/portuguese.trace") <(grep -v 'Press' "$scratch/english.trace") \
    >/dev/null || fail "the English trace differs from the Portuguese one beyond the hints"
grep -q 'outtextxy.*Press F2 to see the numbers of the points' "$scratch/english.trace" ||
    fail "the English trace has no English F2 hint"
for frame in "$scratch"/portuguese/frame-*.png; do
    name=$(basename "$frame")
    hints=$(compare -metric AE "$frame" "$scratch/english/$name" null: 2>&1)
    [ "$hints" != 0 ] || fail "$name: the English frame shows the Portuguese hint"
    outside=$(convert "$frame" "$scratch/english/$name" -fill black \
        -draw 'rectangle 0,24 639,31' -draw 'rectangle 0,455 639,462' miff:- |
        compare -metric AE miff:- null: 2>&1)
    [ "$outside" = 0 ] || fail "$name: the English frame differs beyond the hints' rows ($outside)"
done

# English without its catalogue (the program alone in a folder of its own): one line on
# standard error, then the Portuguese texts. A program run through an emulator's script
# cannot be moved so.
if [ "$(head -c 2 "$program")" != "#!" ]; then
    mkdir "$scratch/alone"
    cp "$program" "$scratch/alone/"
    "$scratch/alone/bezierview" --lang en --device headless --keys "Space Esc" \
        >"$scratch/alone.out" 2>"$scratch/alone.err"
    [ $? -eq 0 ] || fail "without a catalogue: status not 0"
    [ "$(wc -l <"$scratch/alone.err")" = 1 ] &&
        grep -q '^bezierview: no English catalogue in .*; the texts stay in Portuguese$' \
            "$scratch/alone.err" || fail "without a catalogue: $(cat "$scratch/alone.err")"
    grep -qxF "Pressione qualquer tecla para continuar" "$scratch/alone.out" ||
        fail "without a catalogue the help is not the Portuguese one"
fi

# A bad language is a bad option, by the option and by the environment.
for words in "--lang=de" "env BEZIERVIEW_LANG=english"; do
    set -- $words
    if [ "$1" = env ]; then
        env "$2" "$program" --device headless --keys Esc >/dev/null 2>"$scratch/bad.err"
    else
        "$program" "$1" --device headless --keys Esc >/dev/null 2>"$scratch/bad.err"
    fi
    status=$?
    [ "$status" = 2 ] && grep -q "^bezierview: invalid value" "$scratch/bad.err" ||
        fail "$words: status $status, $(cat "$scratch/bad.err")"
done

# --continue: the script answers the help screen and raises the centre once; standard input
# (Alt-F5 again, then Esc) takes over from there. Without --continue the same input is not
# read: the script's end is Esc.
altf5esc() { printf '\000\154\033'; }  # the codes of Alt-F5 and Esc
altf5esc | "$program" --device headless --keys "Space Alt-F5" --continue \
    >"$scratch/continued.out" 2>"$scratch/continued.err"
status=$?
[ "$status" = 0 ] || fail "--continue: status $status: $(cat "$scratch/continued.err")"
grep -qxF "    P[1][1] = (  0.0,   0.0,  13.0)" "$scratch/continued.out" ||
    fail "--continue: the keys of standard input did not follow the script"
altf5esc | "$program" --device headless --keys "Space Alt-F5" \
    >"$scratch/ended.out" 2>&1
grep -qxF "    P[1][1] = (  0.0,   0.0,  12.0)" "$scratch/ended.out" ||
    fail "without --continue the script's end is not Esc"
"$program" --device headless --continue </dev/null >/dev/null 2>"$scratch/alone.err"
status=$?
[ "$status" = 2 ] && grep -qF "option '--continue' needs --keys" "$scratch/alone.err" ||
    fail "--continue without --keys: status $status, $(cat "$scratch/alone.err")"

finish "language and keys"
