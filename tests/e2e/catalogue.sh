#!/usr/bin/env bash
# Hostile translation catalogues. The build refuses a catalogue whose translation of a
# format takes other conversions (po/CMakeLists.txt's msgfmt --check, through the texts'
# c-format flags); a program given such a catalogue compiled without the check shows that
# text's original and ends well; a compiled catalogue whose texts or hash table lie outside
# it, or a FIFO in its place, is refused with one line and the texts stay Portuguese.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
build="$1"
source="$2"
source "$(dirname "$0")/lib/common.sh"
scratchfolder scratch catalogue
program="$build/bezierview"

# Every text of the catalogue says whether it is a format.
unflagged=$(awk '/^msgid / && texts++ > 0 && previous !~ /^#, (no-)?c-format$/ { print NR }
                 { previous = $0 }' "$source/po/en.po")
[ -z "$unflagged" ] || fail "po/en.po: texts on lines $unflagged say not whether they are formats"

# The English catalogue with the help screen's Esc line translated as the given text.
hostilepo() {
    python3 - "$source/po/en.po" "$1" <<'EOF'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
good = '"  ESC: ends the program"'
assert good in text
sys.stdout.write(text.replace(good, '"' + sys.argv[2] + '"'))
EOF
}

# The build's own rule for the catalogues, on a hostile one.
for translation in '%s%s%s%s%s%s%s%s%s%s' 'AB%nCD'; do
    project="$scratch/project"
    rm -rf "$project"
    mkdir -p "$project/po"
    cp "$source/po/CMakeLists.txt" "$project/po/"
    hostilepo "$translation" >"$project/po/en.po"
    printf 'cmake_minimum_required(VERSION 3.16)\nproject(catalogues NONE)\nadd_subdirectory(po)\n' \
        >"$project/CMakeLists.txt"
    if cmake -S "$project" -B "$project/build" >"$scratch/configure.log" 2>&1; then
        cmake --build "$project/build" >"$scratch/build.log" 2>&1
        status=$?
        [ "$status" != 0 ] && grep -q "in .msgid. and .msgstr. does not match" "$scratch/build.log" ||
            fail "the build takes a catalogue translating a help line as '$translation'"
    else
        fail "the catalogues' project does not configure: $(cat "$scratch/configure.log")"
    fi
done

# The rest runs a copy of the program beside a catalogue of the test's; a program run through
# an emulator's script cannot be moved so.
if [ "$(head -c 2 "$program")" = "#!" ]; then
    skipcase "the program runs through an emulator: it cannot be run beside a catalogue of the test's"
    finish catalogues
fi
alone="$scratch/alone"
catalogue="$alone/locale/en/LC_MESSAGES/bezierview.mo"
mkdir -p "$(dirname "$catalogue")"
cp "$program" "$alone/"
runenglish() {  # name
    timeout -s KILL 60 "$alone/bezierview" --lang en --device headless --keys "Space Esc" \
        >"$scratch/$1.out" 2>"$scratch/$1.err"
    echo $? >"$scratch/$1.status"
}

# Compiled without the check, each is still refused at run time: the Esc line shows its
# original, the other lines their English.
for translation in '%s%s%s%s%s%s%s%s%s%s' 'AB%nCD' '%d%%' 'x%'; do
    hostilepo "$translation" | msgfmt -o "$catalogue" - || fail "msgfmt without --check refused '$translation'"
    runenglish format
    [ "$(cat "$scratch/format.status")" = 0 ] && [ ! -s "$scratch/format.err" ] ||
        fail "'$translation': status $(cat "$scratch/format.status"), $(cat "$scratch/format.err")"
    grep -qxF "  ESC: encerra o programa" "$scratch/format.out" ||
        fail "'$translation': the Esc line is not its original"
    grep -qxF "  Arrow keys: move the origin (0, 0, 0) on the screen" "$scratch/format.out" ||
        fail "'$translation': the other lines are not English"
done

# The good catalogue, its bytes changed by the given Python statement (d: the bytearray;
# n, o, t, s, h: the header's count, tables' offsets, hash size and offset).
damaged() {
    python3 - "$build/locale/en/LC_MESSAGES/bezierview.mo" "$catalogue" "$1" <<'EOF'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
magic, revision, n, o, t, s, h = struct.unpack("<7I", d[:28])
def put(at, value):
    d[at:at + 4] = struct.pack("<I", value)
exec(sys.argv[3])
open(sys.argv[2], "wb").write(d)
EOF
}
refused() {  # name, what the line says
    runenglish "$1"
    [ "$(cat "$scratch/$1.status")" = 0 ] || fail "$1: status $(cat "$scratch/$1.status")"
    [ "$(wc -l <"$scratch/$1.err")" = 1 ] &&
        grep -qF "bezierview: the English catalogue $catalogue is not used: $2; the texts stay in Portuguese" \
            "$scratch/$1.err" || fail "$1: $(cat "$scratch/$1.err")"
    grep -qxF "Pressione qualquer tecla para continuar" "$scratch/$1.out" ||
        fail "$1: the help screen is not the Portuguese one"
}
while IFS='|' read -r name change said; do
    damaged "$change"
    refused "$name" "$said"
done <<'EOF'
an original's offset out of range|put(o + 4, 0xfffffff0)|its texts lie outside it
a translation's length out of range|put(t + 8, 0x7fffffff)|its texts lie outside it
a text without its NUL|put(o, struct.unpack("<I", d[o:o + 4])[0] + 1)|its texts lie outside it
too many texts|put(8, 0x20000000)|its texts lie outside it
a hash table with no empty slot|[put(h + 4 * k, 1) for k in range(s)]|its hash table is damaged
a hash slot past the texts|put(h, n + 1)|its hash table is damaged
another revision|put(4, 0x10000)|its format revision is not the one this program reads
a cut catalogue|del d[len(d) // 2:]|its texts lie outside it
EOF
rm -f "$catalogue"
mkfifo "$catalogue"
refused fifo "it is no regular file"

finish catalogues
