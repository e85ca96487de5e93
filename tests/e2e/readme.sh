#!/usr/bin/env bash
# The README as a newcomer meets it: its picture is the start frame the program draws today
# and its animation the session it records today, it gives both set-up commands and stays
# short, it links to every page of docs/, and no relative link of the README, docs/ or
# bench/README.md points at a missing file.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
build="$1"
source="$2"
source "$(dirname "$0")/lib/common.sh"
scratchfolder scratch readme

readme="$source/README.md"

# The picture, made again as `make picture` makes it, pixel for pixel.
"$build/bezierview" --device headless --keys Esc --frames "$scratch/frames" >/dev/null 2>&1 ||
    fail "bezierview did not draw the start frame: status $?"
frames=$(ls "$scratch/frames" 2>/dev/null | wc -l)
[ "$frames" -eq 1 ] || fail "not one frame but $frames for the start"
grep -qF '](docs/start-frame.png)' "$readme" || fail "the README shows no docs/start-frame.png"
differing=$(compare -metric AE "$source/docs/start-frame.png" "$scratch/frames/frame-0001.png" \
    null: 2>&1)
[ "$differing" = 0 ] ||
    fail "docs/start-frame.png is not the start frame ($differing pixels differ): make picture"

# The animation, made again as `make demo-gif` makes it, byte for byte.
bash "$source/scripts/session-gif" "$build/bezierview" "$scratch/session.gif" ||
    fail "scripts/session-gif did not record the session: status $?"
grep -qF '](docs/session.gif)' "$readme" || fail "the README shows no docs/session.gif"
cmp -s "$source/docs/session.gif" "$scratch/session.gif" ||
    fail "docs/session.gif is not the session the program records today: make demo-gif"

for command in 'bash scripts/install-deps run && make run' \
    'bash scripts/install-deps test && make test'; do
    grep -qxF "    $command" "$readme" || fail "the README lacks the set-up command '$command'"
done
size=$(stat -c %s "$readme")
[ "$size" -le 10240 ] || fail "the README is $size bytes, more than 10 KB: move details to docs/"

for page in "$source"/docs/*.md; do
    name="docs/$(basename "$page")"
    grep -qF "]($name)" "$readme" || fail "the README does not link to $name"
done

# Every relative link target, less its #anchor, from the folder of the page that names it.
for page in "$readme" "$source"/docs/*.md "$source/bench/README.md"; do
    folder=$(dirname "$page")
    while read -r target; do
        path=${target%%#*}
        [ -z "$path" ] && continue
        [ -e "$folder/$path" ] || fail "${page#"$source"/} links to $target, which is missing"
    done < <(grep -oE '\]\([^)]+\)' "$page" | sed -E 's/^\]\((.*)\)$/\1/' | grep -vE '^[a-z]+:')
done

finish readme
