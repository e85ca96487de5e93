#!/usr/bin/env bash
# compare.sh REFERENCE BUILD [EMULATOR...]: the programs of BUILD must show exactly what those
# of the REFERENCE build show (see capture.sh), file for file and byte for byte. Differences
# in the pow table are listed case by case: base, exponent, reference result, this result.
set -u
here=$(cd "$(dirname "$0")" && pwd)
reference=$1
build=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$here/capture.sh" "$reference" "$work/reference"
bash "$here/capture.sh" "$build" "$work/build" "$@"

status=0
for d in "$work/reference"/*/; do
    name=$(basename "$d")
    if [ ! -f "$d/status" ] && [ "$name" != numbers ]; then
        echo "reference capture $name is incomplete" >&2
        status=1
    fi
done
if [ "$(cat "$work/reference/view-vga-3/status")" != 0 ] ||
    [ ! -s "$work/reference/view-vga-3/trace" ]; then
    echo "the reference viewer drew nothing" >&2
    status=1
fi
if [ "$(wc -l <"$work/reference/numbers/pow")" -lt 100 ]; then
    echo "the reference pow table is short" >&2
    status=1
fi

if ! diff -q "$work/reference/numbers/pow" "$work/build/numbers/pow" >/dev/null; then
    echo "pow differs for these cases (base exponent result: reference | this build):"
    join <(awk '{print $1 "/" $2, $3}' "$work/reference/numbers/pow" | sort) \
         <(awk '{print $1 "/" $2, $3}' "$work/build/numbers/pow" | sort) |
        awk '$2 != $3 {split($1, k, "/"); print k[1], k[2], $2, "|", $3}'
    status=1
fi
# A build that writes its PNGs with another encoder (Windows's WIC) must give the same
# pixels in the same pixel aspect; its other files must still be byte for byte the same.
pngbypixels=()
if [ -e "$build/bezierview.exe" ]; then
    pngbypixels=(-x '*.png')
    while IFS= read -r -d '' png; do
        other="$work/build/${png#"$work/reference/"}"
        if [ ! -f "$other" ] ||
            ! cmp -s <(convert "$png" -depth 8 rgb:-) <(convert "$other" -depth 8 rgb:-) ||
            ! identify -format '%w %h %x %y\n' "$png" "$other" |
            awk 'NR == 1 {w = $1; h = $2; x = $3; y = $4}
                 NR == 2 {exit !($1 == w && $2 == h && $3 * y == $4 * x)}'; then
            echo "the pixels of ${png#"$work/reference/"} differ" >&2
            status=1
        fi
    done < <(find "$work/reference" -name '*.png' -print0)
    [ "$(find "$work/build" -name '*.png' | wc -l)" = "$(find "$work/reference" -name '*.png' | wc -l)" ] ||
        { echo "the builds wrote different numbers of PNG files" >&2; status=1; }
fi
if ! diff -r -q "${pngbypixels[@]}" "$work/reference" "$work/build"; then
    echo "the captures of $reference and $build differ" >&2
    status=1
fi
count=$(find "$work/reference" -type f | wc -l)
if [ "$status" -eq 0 ]; then
    echo "$count files alike: $reference and $build"
fi
exit "$status"
