#!/usr/bin/env bash
# Every option the Windows programs' --help lists, run once under wine and seen to do its
# work: a row below for each, so that an option listed with no run here, or a run of an
# option that --help does not list, fails. What a Windows build lacks (--record) is refused.
# Called as: options.sh PROGRAM_DIR SOURCE_DIR (PROGRAM_DIR has the wine wrappers).
set -euo pipefail
programs=$(cd "$1" && pwd)
source "$(dirname "$0")/../e2e/lib/common.sh"
scratchfolder work options
cd "$work"

printf 'P[%d][%d] = (%s)\n' 0 0 '-5.0, -5.0, 2.0' 0 1 '-5.0, 0.0, 1.0' 0 2 '-5.0, 5.0, 1.0' \
    1 0 '0.0, -5.0, 1.0' 1 1 '0.0, 0.0, 11.0' 1 2 '0.0, 5.0, 1.0' 2 0 '5.0, -5.0, 1.0' \
    2 1 '5.0, 0.0, 1.0' 2 2 '5.0, 5.0, 1.0' >net.txt

# The options --help lists, one per line ("--help, -h, /?" gives all three).
listed() {
    "$programs/$1" --help </dev/null | sed -nE 's/^  (-[^ ,]+( [A-Z]+)?(, [^ ,]+)*).*/\1/p' |
        tr ',' '\n' | sed -E 's/^ +//; s/ [A-Z].*//' | sort -u
}

# One run: NAME, then a check (shell text) after the program's arguments.
declare -A ran
run() {
    local program=$1 option=$2 check=$3
    shift 3
    ran["$program $option"]=1
    rm -rf out err out.* frames svg
    local status=0
    "$programs/$program" "$@" </dev/null >out 2>err || status=$?
    if [ "$status" != 0 ]; then
        fail "$program $option: status $status ($(head -c 300 err))"
    elif ! eval "$check"; then
        fail "$program $option: not done ($check)"
    fi
}

view=(--device headless --keys "x Esc")
run bezierview --device '[ -s out ]' "${view[@]}"
run bezierview --keys 'grep -q "P\[1\]\[1\] = (  0.0,   0.0,  12.0)" out' \
    --device headless --keys "x Alt-F5 Esc"
run bezierview --continue 'grep -q "P\[1\]\[1\]" out' --device headless --keys "x" --continue
run bezierview --net 'grep -q "P\[0\]\[0\] = ( -5.0,  -5.0,   2.0)" out' "${view[@]}" --net net.txt
run bezierview --trace 'grep -q "^frame 1" out.trace' "${view[@]}" --trace out.trace
run bezierview --frames '[ -s frames/frame-0001.png ]' "${view[@]}" --frames frames
run bezierview --svg 'grep -q "<svg" svg/frame-0001.svg' "${view[@]}" --svg svg
run bezierview --adapter 'grep -q "^initgraph 640 350" out.trace' "${view[@]}" --adapter ega \
    --trace out.trace
run bezierview --console 'grep -q $'"'"'\x80'"'"' out' "${view[@]}" --console cp437
run bezierview --lang 'grep -q "Os ultimos pontos" out' "${view[@]}" --lang pt
# Taken here; what it does to the window's picture is window_sharp.sh's to see.
run bezierview --scaling 'grep -q "Os ultimos pontos" out' "${view[@]}" --scaling nearest
# Every spelling of --help the help itself gives (on Windows, /? too).
while IFS= read -r help; do
    run bezierview "$help" 'grep -q "^Usage: bezierview" out' "$help"
done < <(listed bezierview | grep -xE -- '--help|-h|/\?')
run bezierview --version 'grep -q "^bezierview [0-9]" out' --version

run bezierplot --renderer 'grep -q "^putpixel" out.trace' --renderer dots --trace out.trace
run bezierplot --color 'grep -q "^setcolor 3" out.trace' --color 3 --trace out.trace
run bezierplot --front 'grep -q "^putpixel .* 2$" out.trace' --renderer shade --front 2 \
    --trace out.trace
run bezierplot --back 'grep -q "^putpixel .* 3$" out.trace' --renderer shade --back 3 \
    --trace out.trace
run bezierplot --passes '[ -s out.trace ]' --renderer shade --passes 1 --trace out.trace
run bezierplot --keys 'grep -q "^line" out.trace' --keys "Alt-F5 PgUp" --trace out.trace
run bezierplot --net '[ -s out.trace ]' --net net.txt --trace out.trace
run bezierplot --ulines '[ "$(grep -c "^line" out.trace)" -gt 10 ]' --renderer cells --ulines 3 \
    --trace out.trace
run bezierplot --vlines '[ "$(grep -c "^line" out.trace)" -gt 10 ]' --renderer cells --vlines 3 \
    --trace out.trace
run bezierplot --curvestep '[ -s out.trace ]' --curvestep 0.5 --trace out.trace
run bezierplot --img '[ "$(stat -c %s out.IMG)" = 307200 ]' --img out
run bezierplot --png '[ -s out.png ]' --png out.png
run bezierplot --svg 'grep -q "<svg" out.svg' --svg out.svg
run bezierplot --obj 'grep -q "^o controlnet" out.obj' --obj out.obj
run bezierplot --stl '[ "$(stat -c %s out.stl)" = $((84 + 50 * 2450)) ]' --stl out.stl
"$programs/bezierplot" --img pic </dev/null >/dev/null 2>&1 || fail "bezierplot --img pic"
run bezierplot --img-to-png '[ -s pic.png ]' --img-to-png pic.IMG pic.png
run bezierplot --png-to-img '[ -s back.IMG ] && cmp -s back.IMG pic.IMG' --png-to-img pic.png back
run bezierplot --adapter 'grep -q "^initgraph 640 350" out.trace' --adapter ega --trace out.trace
run bezierplot --trace '[ -s out.trace ]' --trace out.trace
while IFS= read -r help; do
    run bezierplot "$help" 'grep -q "^Usage: bezierplot" out' "$help"
done < <(listed bezierplot | grep -xE -- '--help|-h|/\?')
[ -n "${ran["bezierplot /?"]:-}" ] && [ -n "${ran["bezierview /?"]:-}" ] ||
    fail "the Windows programs' help does not list /?"
run bezierplot --version 'grep -q "^bezierplot [0-9]" out' --version

for program in bezierview bezierplot; do
    while IFS= read -r option; do
        [ -n "${ran["$program $option"]:-}" ] || fail "$program --help lists $option, run by no case here"
    done < <(listed "$program")
    for key in "${!ran[@]}"; do
        [[ $key == "$program "* ]] || continue
        grep -qxF -- "${key#"$program "}" < <(listed "$program") ||
            fail "$program: $key is run here but --help does not list it"
    done
done

# What this build lacks is refused, and not listed.
status=0
"$programs/bezierview" "${view[@]}" --record out.gif </dev/null >out 2>err || status=$?
[ "$status" = 2 ] && grep -q "not in this build" err ||
    fail "--record: status $status ($(cat err))"
finish options
