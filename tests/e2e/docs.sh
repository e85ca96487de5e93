#!/usr/bin/env bash
# The manual pages and the desktop entry as the system's tools read them: man formats each
# page without a warning, each page lists exactly the options its program's --help lists,
# and desktop-file-validate accepts the desktop entry.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
build="$1"
source="$2"
source "$(dirname "$0")/lib/common.sh"

# The options --help lists: every "--name" that begins a line of the option list.
helpoptions() {
    "$build/$1" --help | sed -n 's/^ \{1,\}\(--[a-z][a-z-]*\).*/\1/p' | sort -u
}

# The options a page lists: the tagged paragraphs of its OPTIONS section that begin with
# an option ("\-\-name" in roff).
pageoptions() {
    awk '/^\.SH / { inside = ($2 == "OPTIONS") }
         inside && tagged && /^\.B/ { print $2 }
         { tagged = ($0 == ".TP") }' "$1" | sed -n 's/^\(\\-\\-[a-z\\-]*\).*/\1/p' |
        sed 's/\\-/-/g' | sort -u
}

for program in bezierview bezierplot; do
    page="$build/dist/$program.1"
    if [ ! -s "$page" ]; then
        fail "$program: no manual page at $page"
        continue
    fi
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$program.1: man warns: $warnings"
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
    grep -q "^EXIT STATUS" <<<"$rendered" || fail "$program.1: no EXIT STATUS section"
    version=$("$build/$program" --version | cut -d' ' -f2)
    grep -qE "^bezierview $version +" <<<"$rendered" ||
        fail "$program.1 does not carry the program's version $version"
    [ "$program" = bezierview ] && viewerpage=$rendered
    help=$(helpoptions "$program")
    listed=$(pageoptions "$page")
    [ "$(wc -l <<<"$help")" -ge 8 ] || fail "$program --help: too few options found: $help"
    [ "$help" = "$listed" ] ||
        fail "$program: --help and the manual page list different options:
$(diff <(echo "$help") <(echo "$listed"))"
done

# The keys of the help screen have their plain characters beside them on the viewer's page.
for key in 'F1 or ;' 'F2 or <' 'F3 or =' 'F4 or >' 'PgUp or I' 'PgDn or Q' 'Right or M, Left or K' \
    'Down or P, Up or H' 'Alt-F1 .. Alt-F9 or h .. p' 'Ctrl-F1 .. Ctrl-F9 or ^ .. f'; do
    grep -qxF "       $key" <<<"${viewerpage:-}" || fail "bezierview.1 lacks the key line '$key'"
done

# Every environment variable the programs' code reads is told in the viewer's ENVIRONMENT
# section (bezierplot's page says none of them matters there).
environmentsection=$(awk '/^\.SH / { inside = ($2 == "ENVIRONMENT") } inside' \
    "$source/dist/bezierview.1")
variables=$(grep -rhoE '(getenv|environment)\("[A-Z_]+"\)' "$source"/app "$source"/device \
    "$source"/draw "$source"/view "$source"/surface "$source"/image |
    sed -E 's/.*\("([A-Z_]+)"\)/\1/' | sort -u)
[ "$(wc -w <<<"$variables")" -ge 6 ] || fail "too few environment variables found: $variables"
for variable in $variables; do
    grep -qE "^\.B[R]? (.* )?${variable}( |,|$)" <<<"$environmentsection" ||
        fail "bezierview.1's ENVIRONMENT does not tell $variable, which the code reads"
done

# The pointer's numbers, which --help prints from the program's own constants, are the ones
# the manual page and docs/pointer.md state.
oneline() { tr '\n' ' ' | tr -s ' '; }
helptext=$("$build/bezierview" --help | oneline)
drag=$(sed -nE 's/.*an arrow per ([0-9]+) pixels.*/\1/p' <<<"$helptext")
reach=$(sed -nE 's/.*within ([0-9]+) pixels of a control point.*/\1/p' <<<"$helptext")
pinch=$(sed -nE 's/.*two fingers ([0-9]+) pixels further apart.*/\1/p' <<<"$helptext")
if [ -z "$drag" ] || [ -z "$reach" ] || [ -z "$pinch" ]; then
    fail "bezierview --help does not state the pointer's numbers"
else
    pageline=$(sed 's/\\-/-/g' "$source/dist/bezierview.1" | oneline)
    pointerpage=$(oneline <"$source/docs/pointer.md")
    for phrase in "one arrow key per $drag pixels" "Alt-Fn for every $drag pixels upwards" \
        "Begun within $reach pixels" "Every $pinch pixels by which they move apart"; do
        grep -qF "$phrase" <<<"$pageline" || fail "bezierview.1 lacks '$phrase' (see --help)"
    done
    for phrase in "every $drag pixels across" "Alt-Fn for every $drag pixels up" \
        "within $reach pixels of the point's marker" "two fingers $pinch pixels further apart"; do
        grep -qF "$phrase" <<<"$pointerpage" || fail "docs/pointer.md lacks '$phrase' (see --help)"
    done
fi

entry="$source/dist/bezierview.desktop"
validation=$(desktop-file-validate "$entry" 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$validation" ] ||
    fail "desktop-file-validate: status $status: $validation"
grep -qx 'Terminal=false' "$entry" || fail "the desktop entry does not start without a terminal"
grep -qx 'Icon=bezierview' "$entry" || fail "the desktop entry names another icon"

finish docs
