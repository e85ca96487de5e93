# Shared by the end-to-end scripts that drive the viewer with a pointer.

# The keys a trace's
# getch lines give, as a key script (the words of --keys), so that a headless run can replay
# them. A key none of the pointer's gestures gives ends the calling script with its fail.
tracedkeys() {
    local words="" code pending=""
    for code in $(sed -n 's/^getch //p' "$1"); do
        if [ -z "$pending" ] && [ "$code" = 0 ]; then
            pending=0
            continue
        fi
        case "$pending:$code" in
            :32) words+="Space " ;;
            :27) words+="Esc " ;;
            0:72) words+="Up " ;;
            0:73) words+="PgUp " ;;
            0:75) words+="Left " ;;
            0:77) words+="Right " ;;
            0:80) words+="Down " ;;
            0:81) words+="PgDn " ;;
            0:104) words+="Alt-F1 " ;;
            0:108) words+="Alt-F5 " ;;
            0:94) words+="Ctrl-F1 " ;;
            0:98) words+="Ctrl-F5 " ;;
            *) fail "the trace has the key $pending:$code, which no pointer gives here" ;;
        esac
        pending=""
    done
    echo "$words"
}

# How many times a word stands in a key script.
count() { grep -o -- "$1" <<<"$2" | wc -l; }

# Four PgDn from the help screen on the headless device of PROGRAM, in the folder WORK: sets
# zoomedframe to the last frame's PNG and pointx, pointy to the centre pixel of point 5's
# marker in it (its fifth group of five pixels), which must lie below screen row LOWEST.
zoomedpointfive() {
    local program=$1 work=$2 lowest=$3
    "$program" --device headless --keys "Space PgDn PgDn PgDn PgDn" --trace "$work/zoomed.trace" \
        --frames "$work/zoomed" </dev/null >/dev/null 2>&1 || fail "headless run failed"
    zoomedframe=$(ls "$work"/zoomed/frame-*.png | tail -1)
    read -r pointx pointy < <(awk '/^frame/{frames++} /^putpixel/ && frames == 4 {n++; if (n == 21) print $2, $3}' "$work/zoomed.trace")
    [ -n "$pointy" ] && [ "$pointy" -gt "$lowest" ] || fail "point 5 is not on the zoomed frame ($pointx, $pointy)"
}
