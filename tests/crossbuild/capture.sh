#!/usr/bin/env bash
# capture.sh BUILD OUT [EMULATOR...]: what the programs of BUILD show for a set of key scripts
# on every adapter, headless: traces, frame PNGs, console bytes and exit statuses of the
# viewer, the four renderers of bezierplot, and the tables of numbertables. A build for
# another processor runs under EMULATOR (e.g. qemu-aarch64 -L /usr/aarch64-linux-gnu).
# Two captures must be equal file for file: diff -r OUT1 OUT2.
set -u
build=$(cd "$1" && pwd)
out=$2
shift 2
run=("$@")
# A Windows build's programs are named with .exe (and run under wine).
exe=
[ -e "$build/bezierview.exe" ] && exe=.exe
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

scripts=("Esc"
         "F1 F2 F3 F4 Esc"
         "Alt-F5 Alt-F5 PgUp Right Down Ctrl-F3 F1 Esc"
         "PgUp PgUp PgUp PgUp PgUp PgUp Right Right Alt-F1 Alt-F9 Ctrl-F7 F2 F3 F3 Esc"
         "Left Up PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn h i j ^ _ ; < = > Esc"
         "Right Right Right Right Right Down Down Down Down Alt-F5 Alt-F5 Alt-F5 Alt-F5 Alt-F5 Alt-F5 Alt-F5 Alt-F5 Alt-F5 Alt-F5 Esc"
         "x y z")
for adapter in vga ega ega64; do
    i=0
    for keys in "${scripts[@]}"; do
        i=$((i + 1))
        d="$out/view-$adapter-$i"
        mkdir -p "$d/frames"
        "${run[@]}" "$build/bezierview$exe" --device headless --adapter "$adapter" --keys "$keys" \
            --trace "$d/trace" --frames "$d/frames" </dev/null >"$d/stdout" 2>"$d/stderr"
        echo $? >"$d/status"
    done
    for renderer in mesh dots shade cells; do
        d="$out/plot-$adapter-$renderer"
        mkdir -p "$d"
        (cd "$d" && "${run[@]}" "$build/bezierplot$exe" --adapter "$adapter" --renderer "$renderer" \
            --keys "Alt-F5 PgUp Right" --trace trace --png out.png --img out \
            >stdout 2>stderr; echo $? >status)
    done
done

# The cell mesh and the dots with other spacings and steps, where the loop ends are closest.
for options in "--ulines 7 --vlines 3" "--ulines 3 --vlines 1000" "--ulines 1000 --vlines 2" "--curvestep 0.001" \
               "--curvestep 0.3 --ulines 10 --vlines 10"; do
    for renderer in dots cells; do
        d="$out/plot-options-$renderer-${options// /_}"
        mkdir -p "$d"
        # shellcheck disable=SC2086
        (cd "$d" && "${run[@]}" "$build/bezierplot$exe" --renderer "$renderer" $options \
            --trace trace --png out.png >stdout 2>stderr; echo $? >status)
    done
done

# A net file of its own, x and y off the start grid too: the viewer after keys, and
# bezierplot's cells.
printf '%s\n' 'P[0][0] = (-6.0, -4.5, 1.0)' 'P[0][1] = (-5.5, 0.5, 2.0)' \
    'P[0][2] = (-4.0, 6.0, 0.5)' 'P[1][0] = (0.5, -5.0, -1.0)' 'P[1][1] = (1.0, 1.0, 9.0)' \
    'P[1][2] = (-0.5, 4.5, 1.0)' 'P[2][0] = (5.0, -6.0, 2.5)' 'P[2][1] = (6.5, 0.0, 1.0)' \
    'P[2][2] = (4.0, 5.5, -2.0)' >"$out/net.txt"
d="$out/view-net"
mkdir -p "$d/frames"
"${run[@]}" "$build/bezierview$exe" --device headless --net "$out/net.txt" \
    --keys "Alt-F5 F1 Right PgUp Esc" --trace "$d/trace" --frames "$d/frames" \
    </dev/null >"$d/stdout" 2>"$d/stderr"
echo $? >"$d/status"
d="$out/plot-net"
mkdir -p "$d"
(cd "$d" && "${run[@]}" "$build/bezierplot$exe" --net ../net.txt --renderer cells \
    --trace trace --png out.png >stdout 2>stderr; echo $? >status)

d="$out/view-stdin"
mkdir -p "$d"
printf 'a\0;\0\x6c;\x1b' | "${run[@]}" "$build/bezierview$exe" --device headless --trace "$d/trace" \
    >"$d/stdout" 2>"$d/stderr"
echo $? >"$d/status"

# Bytes that a text-mode stream would change: CR LF and Ctrl-Z (an end of file to Windows).
d="$out/view-stdin-binary"
mkdir -p "$d"
printf 'a\r\n\x1a\0;l\x1b' | "${run[@]}" "$build/bezierview$exe" --device headless \
    --trace "$d/trace" >"$d/stdout" 2>"$d/stderr"
echo $? >"$d/status"

d="$out/view-cp437"
mkdir -p "$d"
"${run[@]}" "$build/bezierview$exe" --device headless --console cp437 --keys "Alt-F5 Esc" \
    </dev/null >"$d/stdout" 2>"$d/stderr"
echo $? >"$d/status"

d="$out/numbers"
mkdir -p "$d"
for table in pow extended; do
    "${run[@]}" "$build/tests/numbertables$exe" "$table" >"$d/$table" 2>"$d/$table.stderr"
    echo $? >"$d/$table.status"
done
