#!/usr/bin/env bash
# The manual pages and the desktop entry as the system's tools read them: man formats each
# page without a warning and mandoc's lint finds nothing, each page lists exactly the options
# its program's --help lists, and desktop-file-validate accepts the desktop entry. What the
# pages and docs/ say of the exit statuses, of where auto draws and of the files written is
# what the programs do, and every link of the installed documents leads to an installed file.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
build="$1"
source="$2"
source "$(dirname "$0")/lib/common.sh"
scratchfolder scratch docs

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

# mandoc's lint, style notices included, on both pages.
for program in bezierview bezierplot; do
    lint=$(mandoc -Tlint "$build/dist/$program.1" 2>&1)
    [ -z "$lint" ] || fail "$program.1: mandoc -Tlint: $(head -5 <<<"$lint")"
done

# A page as man shows it, each paragraph on one line (no hyphens, no adjusting).
rendered() {
    LC_ALL=C.UTF-8 MANWIDTH=2000 man --nh --nj -l "$1" 2>/dev/null
}
# The tagged paragraph TAG (its tag and text) in SECTION of a rendered page, on one line: a
# short tag shares its line with the text.
entry() {  # section tag < rendered page
    awk -v section="$1" -v tag="$2" '
        /^[^ ]/ { inside = ($0 == section); taken = 0; next }
        inside && /^       [^ ]/ {
            line = substr($0, 8)
            taken = line == tag || index(line, tag " ") == 1 || index(line, tag ",") == 1
        }
        taken' | tr '\n' ' ' | tr -s ' '
}
# The item of docs/headless.md's exit statuses that begins "- STATUS ", on one line.
statusitem() {
    awk -v status="$1" '/^- / { taken = ($2 == status) } /^$/ { taken = 0 } taken' \
        "$source/docs/headless.md" | tr '\n' ' ' | tr -s ' '
}

# Each output of the viewer that fails at the start and part way: the statuses the program
# gives are the ones its option's entry, EXIT STATUS and docs/headless.md state.
viewerpage=$(rendered "$build/dist/bezierview.1")
mkdir -p "$scratch/frames/frame-0002.png" "$scratch/svg/frame-0002.svg"
#       option   named at start      written part way   as the exit statuses name it
outputs=("trace  /nonexistent/trace  /dev/full           trace"
         "frames /dev/null/frames    $scratch/frames     frame"
         "record /nonexistent/r.gif  /dev/full           --record"
         "svg    /dev/null/svg       $scratch/svg        --svg")
for output in "${outputs[@]}"; do
    read -r option unopenable failing word <<<"$output"
    "$build/bezierview" --device headless --keys "Space F3 Esc" "--$option" "$unopenable" \
        >/dev/null 2>&1
    atstart=$?
    "$build/bezierview" --device headless --keys "Space F3 Esc" "--$option" "$failing" \
        >/dev/null 2>&1
    partway=$?
    [ "$atstart" -ne 0 ] && [ "$partway" -ne 0 ] && [ "$atstart" -ne "$partway" ] ||
        fail "--$option: statuses $atstart at the start and $partway part way do not tell them apart"
    text=$(entry OPTIONS "--$option" <<<"$viewerpage")
    grep -qF "status $partway" <<<"$text" ||
        fail "bezierview.1's --$option does not give its status $partway for a failure part way: $text"
    for stated in $(grep -oE 'status [0-9]+' <<<"$text" | cut -d' ' -f2); do
        [ "$stated" = "$atstart" ] || [ "$stated" = "$partway" ] ||
            fail "bezierview.1's --$option states status $stated; the program gives $atstart or $partway"
    done
    for status in "$atstart" "$partway"; do
        grep -qF -- "$word" <<<"$(entry "EXIT STATUS" "$status" <<<"$viewerpage")" ||
            fail "bezierview.1's EXIT STATUS $status does not name the $word, as the program gives it"
        grep -qF -- "$word" <<<"$(statusitem "$status")" ||
            fail "docs/headless.md's exit status $status does not name the $word, as the program gives it"
    done
done

# Where auto draws: in the terminal that standard input is, whatever standard output is.
# Under script(1) standard input is a terminal: with standard output in a file the picture
# is drawn there (the terminal's alternate screen); with standard input not a terminal it
# is not, though standard output is one.
noscreen=(env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm)
"${noscreen[@]}" script -qec "'$build/bezierview' --keys 'Space Esc' >'$scratch/report.txt'" \
    "$scratch/typescript" </dev/null >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] && grep -qF $'\e[?1049h' "$scratch/typescript" ||
    fail "bezierview > file in a terminal did not draw in the terminal: status $status"
grep -qF "The last control points shown are:" "$scratch/report.txt" ||
    grep -qF "Os últimos pontos de controle" "$scratch/report.txt" ||
    grep -qF "P[1][1]" "$scratch/report.txt" || fail "bezierview > file: no closing report in the file"
"${noscreen[@]}" script -qec "'$build/bezierview' --keys 'Space Esc' </dev/null" \
    "$scratch/typescript2" </dev/null >/dev/null 2>&1
status=$?
[ "$status" -eq 255 ] && ! grep -qF $'\e[?1049h' "$scratch/typescript2" ||
    fail "bezierview < /dev/null on a terminal: status $status, not 255 without drawing"
# --help states that rule; the manual's auto entry and docs/headless.md say it in its words.
autorule=$("$build/bezierview" --help | oneline | sed -nE 's/.* auto \(the default\) ([^;]*);.*/\1/p')
grep -qF "the terminal that standard input is" <<<"$autorule" ||
    fail "bezierview --help does not state auto's rule as the program keeps it: '$autorule'"
grep -qF "$autorule" <<<"$(entry DEVICES auto <<<"$viewerpage")" ||
    fail "bezierview.1's auto does not say what --help says: '$autorule'"
grep -qF "$autorule" <<<"$(oneline <"$source/docs/headless.md")" ||
    fail "docs/headless.md does not say auto's rule as --help says it: '$autorule'"

# Every option that names a file or a folder to write (FILE or DIR in --help) is in its
# page's FILES.
for program in bezierview bezierplot; do
    files=$(rendered "$build/dist/$program.1" | awk '/^[^ ]/ { inside = ($0 == "FILES") } inside')
    writers=$("$build/$program" --help | sed -nE 's/^ +(--[a-z-]+) (FILE|DIR)( .*)?$/\1/p')
    [ "$(wc -w <<<"$writers")" -ge 4 ] || fail "$program --help: too few output options: $writers"
    for option in $writers; do
        grep -qE -- "$option( |,|\.|$)" <<<"$files" || fail "$program.1's FILES leaves out $option"
    done
done

# "Copiar link": the page puts the link on show before it tries the clipboard (so always),
# or only when the clipboard failed; docs/web.md says which.
handler=$(sed -n "/getElementById('copylink')/,/^});/p" "$source/web/page.js")
shown=$(grep -n 'sharedlink.hidden = false' <<<"$handler" | head -1 | cut -d: -f1)
tried=$(grep -n 'navigator.clipboard.writeText' <<<"$handler" | head -1 | cut -d: -f1)
webpage=$(oneline <"$source/docs/web.md")
if [ -z "$shown" ] || [ -z "$tried" ]; then
    fail "web/page.js: no link put on show or no clipboard in the copylink handler"
elif [ "$shown" -lt "$tried" ]; then
    grep -qF '"Copiar link" copies such a link for the session so far and always shows it' \
        <<<"$webpage" || fail "docs/web.md does not say that \"Copiar link\" always shows the link"
    grep -qiE 'when the clipboard is out of reach,? the link is (shown|on show)' <<<"$webpage" &&
        fail "docs/web.md says the link is shown only without the clipboard; it is shown always"
fi

# The installed documents and desktop files, alone in a prefix of their own (the install
# scripts run directly, so that the build tree keeps no manifest of them).
docroot="$scratch/installed"
for component in userdocs desktop; do
    cmake -DCMAKE_INSTALL_COMPONENT=$component -DCMAKE_INSTALL_PREFIX="$docroot/usr" \
        -P "$build/dist/cmake_install.cmake" >"$scratch/install-$component.log" 2>&1 ||
        fail "installing the $component files failed: $(tail -3 "$scratch/install-$component.log")"
done

# The software centres' listing: appstreamcli accepts it and the tree it is installed in
# (its desktop entry, its icon), its release is the programs' version, and its screenshots
# are the pictures of docs/.
metainfo=$(find "$docroot/usr/share/metainfo" -name '*.metainfo.xml' 2>/dev/null)
if [ "$(wc -w <<<"$metainfo")" -ne 1 ]; then
    fail "not one metainfo file installed: $metainfo"
else
    id=$(basename "$metainfo" .metainfo.xml)
    for command in "validate --no-net --pedantic $metainfo" "validate-tree --no-net --pedantic $docroot"; do
        # shellcheck disable=SC2086
        verdict=$(appstreamcli $command 2>&1) || fail "appstreamcli $command: $verdict"
    done
    [ -f "$docroot/usr/share/applications/$id.desktop" ] || fail "no desktop entry $id.desktop beside $id"
    field() {  # XPath
        xmllint --xpath "$1" "$metainfo" 2>/dev/null
    }
    [ "$(field 'string(/component/id)')" = "$id" ] || fail "the metainfo's id is not its name $id"
    [ "$(field 'string(/component/launchable[@type="desktop-id"])')" = "$id.desktop" ] ||
        fail "the metainfo launches no $id.desktop"
    version=$("$build/bezierview" --version | cut -d' ' -f2)
    [ "$(field 'string(/component/releases/release[1]/@version)')" = "$version" ] ||
        fail "the metainfo's release is not the programs' version $version"
    for element in name summary; do
        for language in "not(@xml:lang)" "@xml:lang='pt'"; do
            [ -n "$(field "string(/component/${element}[${language}])")" ] ||
                fail "the metainfo has no $element where $language"
        done
    done
    [ "$(field 'count(/component/description/p[@xml:lang="pt"])')" -ge 1 ] ||
        fail "the metainfo's description has no Portuguese paragraph"
    pictures=$(field '/component/screenshots/screenshot/image/text()' | xargs -n1 basename | sort)
    [ "$pictures" = "$(printf 'session.gif\nstart-frame.png')" ] ||
        fail "the metainfo's screenshots are not the start frame and the session: $pictures"
fi

# Every relative link of the installed documents leads to a file inside the installed tree.
docdir=$(find "$docroot" -name README.md -path '*/doc/bezierview/*' | head -1)
if [ -z "$docdir" ]; then
    fail "no README.md installed under $docroot"
else
    docdir=$(dirname "$docdir")
    followed=0
    while read -r page; do
        folder=$(dirname "$page")
        while read -r target; do
            path=${target%%#*}
            [ -z "$path" ] && continue
            resolved=$(realpath -m "$folder/$path")
            if [ -e "$resolved" ] && [[ "$resolved" == "$docdir"/* ]]; then
                followed=$((followed + 1))
            else
                fail "installed ${page#"$docdir"/} links to $target, which is not installed"
            fi
        done < <(grep -oE '\]\([^)]+\)' "$page" | sed -E 's/^\]\((.*)\)$/\1/' | grep -vE '^[a-z]+:')
    done < <(find "$docdir" -name '*.md')
    [ "$followed" -ge 20 ] || fail "only $followed links of the installed documents followed"
fi

entry=$(ls "$source"/dist/*.desktop)
validation=$(desktop-file-validate "$entry" 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$validation" ] ||
    fail "desktop-file-validate: status $status: $validation"
grep -qx 'Terminal=false' "$entry" || fail "the desktop entry does not start without a terminal"
grep -qx 'Icon=bezierview' "$entry" || fail "the desktop entry names another icon"

# The web manifest names the installed app by an id of its own inside the site's scope.
python3 - "$source/web/manifest.webmanifest" <<'EOF' || fail "web/manifest.webmanifest: no id in its scope"
import json, sys
from urllib.parse import urljoin
manifest = json.loads(open(sys.argv[1]).read().replace("@ICONS@", ""))
site = "https://example.org/site/manifest.webmanifest"
start = urljoin(site, manifest["start_url"])
scope = urljoin(site, manifest["scope"])
sys.exit(0 if manifest.get("id") and urljoin(start, manifest["id"]).startswith(scope) else 1)
EOF

finish docs
