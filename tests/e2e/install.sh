#!/usr/bin/env bash
# Installing as a user installs: `make install` into a staging folder (DESTDIR) from a build
# tree of its own, that build tree then renamed away, and the installed programs run from
# the staging folder must draw exactly what the tested build tree's programs draw, in
# English too from the installed catalogue. Then the installed bash completion through
# bash-completion's own loader; `make uninstall` from the same build, which leaves nothing of
# the install behind; and `make package`: the Debian package's contents, dependencies and
# version, its desktop entry, and lintian (pedantic) without a warning or an error.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
build="$1"
source="$2"
source "$(dirname "$0")/lib/common.sh"
completionlib=$(cd "$(dirname "$0")" && pwd)/lib/completion.sh
scratchfolder scratch install

# The outer make's job server and flags are not this make's.
unset MAKEFLAGS MFLAGS MAKELEVEL
ownbuild="$scratch/build"
stage="$scratch/stage"
jobs=2  # beside the other tests, which run at the same time
if ! make -C "$source" install RUN_BUILD="$ownbuild" PREFIX=/usr DESTDIR="$stage" JOBS="$jobs" \
    >"$scratch/install.log" 2>&1; then
    tail -30 "$scratch/install.log" >&2
    fail "make install failed"
    exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$ownbuild/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build's cache"

usr="$stage/usr"
installed=(
    bin/bezierview bin/bezierplot
    share/man/man1/bezierview.1 share/man/man1/bezierplot.1
    share/applications/io.github.bezierview.bezierview.desktop
    share/metainfo/io.github.bezierview.bezierview.metainfo.xml
    share/bash-completion/completions/bezierview share/bash-completion/completions/bezierplot
    share/doc/bezierview/README.md share/doc/bezierview/LICENSE
    share/doc/bezierview/docs/start-frame.png share/doc/bezierview/docs/session.gif
    share/locale/en/LC_MESSAGES/bezierview.mo
    "lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/bezierview/bezierview-window.so"
)
# The README's user pages beside it; the contributors' page and the benchmark notes stay in
# the source tree.
for page in "$source"/docs/*.md; do
    name=$(basename "$page")
    [ "$name" = contributing.md ] || installed+=("share/doc/bezierview/docs/$name")
done
for kept in docs/contributing.md contributing.md bench/README.md; do
    [ -e "$usr/share/doc/bezierview/$kept" ] && fail "installed, but for the source tree only: $kept"
done
for size in 16 32 48 128 256; do
    installed+=("share/icons/hicolor/${size}x${size}/apps/bezierview.png")
done
for file in "${installed[@]}"; do
    [ -s "$usr/$file" ] || fail "not installed: $file"
done
for size in 16 32 48 128 256; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/bezierview.png"
    geometry=$(identify -format '%wx%h' "$icon" 2>/dev/null)
    [ "$geometry" = "${size}x${size}" ] || fail "icon $size: $geometry, not ${size}x${size}"
    # The wireframe is drawn: a black square would have a mean of 0.
    mean=$(convert "$icon" -format '%[fx:mean]' info: 2>/dev/null)
    awk -v m="$mean" 'BEGIN { exit !(m > 0.002) }' || fail "icon $size is blank (mean $mean)"
done
[ "$(ls -A "$stage")" = usr ] || fail "files installed outside the prefix: $(ls -A "$stage")"
for program in bezierview bezierplot; do
    readelf -d "$usr/bin/$program" | grep -E 'RPATH|RUNPATH' &&
        fail "$program keeps a library search path into the build"
done

# The build tree the programs came from is renamed away: nothing may be read from it.
mv "$ownbuild" "$scratch/build.away"
run="$scratch/run"
mkdir "$run"
cd "$run" || exit 1
keys="Space Alt-F5 Alt-F5 PgUp Right F1 F2 F3 Ctrl-F1 Down Esc"
for variant in tested installed; do
    bin=$([ "$variant" = tested ] && echo "$build" || echo "$usr/bin")
    "$bin/bezierview" --device headless --keys "$keys" --trace "$run/view-$variant.trace" \
        --frames "$run/frames-$variant" >"$run/view-$variant.out" 2>"$run/view-$variant.err" ||
        fail "$variant bezierview: status $?: $(cat "$run/view-$variant.err")"
    "$bin/bezierplot" --keys "Alt-F5 PgUp" --renderer shade --trace "$run/plot-$variant.trace" \
        --png "$run/plot-$variant.png" 2>"$run/plot-$variant.err" ||
        fail "$variant bezierplot: status $?: $(cat "$run/plot-$variant.err")"
    "$bin/bezierview" --lang en --device headless --keys "Space Esc" >"$run/english-$variant.out" \
        2>"$run/english-$variant.err" || fail "$variant bezierview --lang en: status $?"
    "$bin/bezierview" --version >"$run/version-$variant" 2>&1
    "$bin/bezierplot" --version >>"$run/version-$variant" 2>&1
done
[ -s "$run/view-tested.trace" ] || fail "the tested build wrote no trace"
grep -q 'P\[1\]\[1\] = (  0.0,   0.0,  13.0)' "$run/view-installed.out" ||
    fail "installed bezierview: no closing report with the centre raised twice"
cmp -s "$run/view-tested.trace" "$run/view-installed.trace" ||
    fail "installed bezierview's trace differs from the build tree's"
cmp -s "$run/view-tested.out" "$run/view-installed.out" ||
    fail "installed bezierview's help screen and report differ from the build tree's"
[ "$(ls "$run/frames-installed" | wc -l)" -eq 10 ] || fail "installed bezierview: not 10 frames"
diff -r "$run/frames-tested" "$run/frames-installed" >/dev/null ||
    fail "installed bezierview's frames differ from the build tree's"
grep -qxF "The last control points shown are:" "$run/english-installed.out" &&
    [ ! -s "$run/english-installed.err" ] ||
    fail "installed bezierview --lang en is not English: $(cat "$run/english-installed.err")"
cmp -s "$run/english-tested.out" "$run/english-installed.out" ||
    fail "installed bezierview's English differs from the build tree's"
cmp -s "$run/plot-tested.trace" "$run/plot-installed.trace" ||
    fail "installed bezierplot's trace differs from the build tree's"
cmp -s "$run/plot-tested.png" "$run/plot-installed.png" ||
    fail "installed bezierplot's picture differs from the build tree's"
printf 'bezierview %s\nbezierplot %s\n' "$version" "$version" >"$run/version-expected"
for variant in tested installed; do
    cmp -s "$run/version-expected" "$run/version-$variant" ||
        fail "$variant --version: $(cat "$run/version-$variant"), not the project's $version"
done
mv "$scratch/build.away" "$ownbuild"

# The installed completion as bash-completion finds it: loaded on demand by the command's
# name from the data folder, it completes an option, an option's value and a key name.
completion=$(XDG_DATA_DIRS="$usr/share" COMPLETIONLIB="$completionlib" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    for program in bezierview bezierplot; do
        __load_completion "$program" || echo "no completion loaded for $program"
        complete -p "$program"
    done
    source "$COMPLETIONLIB"
    complete_words _bezierview bezierview --dev
    complete_words _bezierview bezierview --device term
    complete_words _bezierview bezierview --keys "Alt-F5 Pg"
    complete_words _bezierplot bezierplot --keys = Ctrl-F
    complete_words _bezierplot bezierplot --ren
    complete_words _bezierplot bezierplot --renderer sh
    # Every key name offered for an empty script, on one line for the program to check.
    complete_words _bezierview bezierview --keys "" | sed "s/.*=> /keynames: /"
' 2>&1)
expectcompletion() {  # line expected in the completion output
    grep -qxF -- "$1" <<<"$completion" || fail "completion: no line '$1' in: $completion"
}
expectcompletion "complete -F _bezierview bezierview"
expectcompletion "complete -F _bezierplot bezierplot"
expectcompletion "bezierview --dev => --device"
expectcompletion "bezierview --device term => terminal"
expectcompletion "bezierview --keys Alt-F5 Pg => Alt-F5 PgUp Alt-F5 PgDn"
expectcompletion "bezierplot --keys = Ctrl-F => Ctrl-F1 Ctrl-F2 Ctrl-F3 Ctrl-F4 Ctrl-F5 Ctrl-F6 Ctrl-F7 Ctrl-F8 Ctrl-F9 Ctrl-F10"
expectcompletion "bezierplot --ren => --renderer"
expectcompletion "bezierplot --renderer sh => shade"
echo "$completion"
keynames=$(sed -n 's/^keynames: //p' <<<"$completion")
[ "$(wc -w <<<"$keynames")" -eq 55 ] || fail "completion: not 55 key names: $keynames"
"$usr/bin/bezierview" --device headless --keys "Space $keynames" >/dev/null 2>"$scratch/names.err" ||
    fail "a key name the completion offers is refused: $(cat "$scratch/names.err")"

# The desktop entry: valid, named for people in English and Portuguese.
entry="$usr/share/applications/io.github.bezierview.bezierview.desktop"
desktop-file-validate "$entry" >"$scratch/desktop.txt" 2>&1 || fail "desktop entry: $(cat "$scratch/desktop.txt")"
for line in "Name=Bezier Surface Viewer" "Name[pt]=Visualizador de Superfícies de Bézier" \
    "Icon=bezierview"; do
    grep -qxF "$line" "$entry" || fail "desktop entry lacks '$line'"
done
grep -q '^Comment\[pt\]=.' "$entry" || fail "desktop entry has no Portuguese comment"
# The 16-pixel icon stands out on a dark panel and on a light one: its tile is light and
# opaque, its wireframe dark.
icon16="$usr/share/icons/hicolor/16x16/apps/bezierview.png"
for background in black white; do
    contrast=$(convert -size 16x16 "xc:$background" "$icon16" -composite -colorspace gray \
        -format '%[fx:maxima-minima]' info: 2>/dev/null)
    awk -v c="$contrast" 'BEGIN { exit !(c > 0.5) }' ||
        fail "the 16-pixel icon on $background has a contrast of only $contrast"
done

# make uninstall from the same build: every file and every folder the install made is gone.
make -C "$source" uninstall RUN_BUILD="$ownbuild" DESTDIR="$stage" >"$scratch/uninstall.log" 2>&1 ||
    fail "make uninstall failed: $(tail -5 "$scratch/uninstall.log")"
[ -z "$(ls -A "$stage" 2>/dev/null)" ] ||
    fail "left behind by make uninstall: $(cd "$stage" && find . -mindepth 1 | head -20)"
[ -e "$ownbuild/install_manifest.txt" ] && fail "make uninstall kept the install manifest"
# Into a temporary prefix, where a folder was there before the install: after the uninstall
# that folder is kept, even though the install's files were its only ones, and nothing else
# is left.
prefix="$scratch/prefix"
mkdir -p "$prefix/share/applications"
cmake --install "$ownbuild" --prefix "$prefix" >/dev/null 2>&1 ||
    fail "cmake --install into a temporary prefix failed"
[ -x "$prefix/bin/bezierview" ] || fail "nothing installed into the temporary prefix"
make -C "$source" uninstall RUN_BUILD="$ownbuild" >"$scratch/uninstall.log" 2>&1 ||
    fail "make uninstall from the temporary prefix failed: $(tail -5 "$scratch/uninstall.log")"
[ "$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')" = "./share ./share/applications " ] ||
    fail "make uninstall did not leave just the folders that were there: $(cd "$prefix" && find . -mindepth 1)"

# A manifest and a stage that others could write to: a line planted in the manifest that
# leads out of the stage, and the stage's doc folder replaced by a symlink to a folder
# outside with files of the same names. The uninstall removes the rest, refuses those two
# (and says so, failing), and every file outside is left as it was.
plantstage="$scratch/stage2"
DESTDIR="$plantstage" cmake --install "$ownbuild" --prefix /usr >/dev/null 2>&1 || fail "cmake --install into $plantstage failed"
outside="$scratch/outside"
mkdir -p "$scratch/victim" "$outside"
echo "not the install's" >"$scratch/victim/v1.txt"
printf "\n/../victim/v1.txt\n" >>"$ownbuild/install_manifest.txt"  # the manifest ends without a newline
docdir="$plantstage/usr/share/doc/bezierview"
cp -r "$docdir/." "$outside/"
rm -rf "$docdir"
ln -s "$outside" "$docdir"
(cd "$scratch" && find victim outside -type f -exec sha256sum {} + | sort) >"$scratch/outside.before"
[ "$(wc -l <"$scratch/outside.before")" -ge 10 ] || fail "too few files planted outside the stage"
make -C "$source" uninstall RUN_BUILD="$ownbuild" DESTDIR="$plantstage" >"$scratch/uninstall.log" 2>&1 &&
    fail "make uninstall with planted lines succeeded; it must say that it refused them"
(cd "$scratch" && find victim outside -type f -exec sha256sum {} + | sort) >"$scratch/outside.after"
cmp -s "$scratch/outside.before" "$scratch/outside.after" ||
    fail "make uninstall touched files outside the stage: $(diff "$scratch/outside.before" "$scratch/outside.after")"
for refused in "Not removing $plantstage/../victim/v1.txt" "Not removing $docdir/README.md"; do
    grep -qF "$refused" "$scratch/uninstall.log" || fail "make uninstall did not say '$refused'"
done
left=$(cd "$plantstage" && find . -mindepth 1 -not -type d | sort | tr '\n' ' ')
[ "$left" = "./usr/share/doc/bezierview " ] ||
    fail "make uninstall with planted lines left more than the symlink: $left"
rm -f "$ownbuild/install_manifest.txt" "$ownbuild/install_folders.txt" "$ownbuild/install_prefix.txt"

# The Debian package of the same build: its name, version, files and the dependencies
# dpkg-shlibdeps found, and lintian's verdict.
if ! make -C "$source" package PACKAGE_BUILD="$ownbuild" JOBS="$jobs" >"$scratch/package.log" 2>&1; then
    tail -30 "$scratch/package.log" >&2
    fail "make package failed"
    exit 1
fi
arch=$(dpkg --print-architecture)
deb="$ownbuild/bezierview_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
    fail "no package $deb: $(ls "$ownbuild"/*.deb 2>&1)"
    exit 1
fi
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
    grep -q "$library" <<<"$depends" || fail "package does not depend on $library: $depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for file in ./usr/bin/bezierview ./usr/bin/bezierplot ./usr/share/man/man1/bezierview.1.gz \
    ./usr/share/man/man1/bezierplot.1.gz ./usr/share/applications/io.github.bezierview.bezierview.desktop \
    ./usr/share/metainfo/io.github.bezierview.bezierview.metainfo.xml \
    ./usr/share/icons/hicolor/48x48/apps/bezierview.png ./usr/share/doc/bezierview/copyright \
    ./usr/share/doc/bezierview/changelog.gz ./usr/share/doc/bezierview/README.md \
    ./usr/share/doc/bezierview/docs/window.md ./usr/share/bash-completion/completions/bezierplot; do
    grep -qxF "$file" <<<"$contents" || fail "package lacks $file"
done
dpkg-deb -x "$deb" "$scratch/unpacked"
file "$scratch/unpacked/usr/bin/bezierview" | grep -q ', stripped' ||
    fail "the packaged program is not stripped"
"$scratch/unpacked/usr/bin/bezierview" --version | grep -qxF "bezierview $version" ||
    fail "the packaged bezierview does not say version $version"
lintian --pedantic --info --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1
lintianstatus=$?
grep -v 'running with root privileges' "$scratch/lintian.txt"
[ "$lintianstatus" -eq 0 ] || fail "lintian ended with status $lintianstatus"
grep -q '^[EW]:' "$scratch/lintian.txt" && fail "lintian reports errors or warnings"
grep -q 'hardening-' "$scratch/lintian.txt" && fail "lintian finds the hardening flags missing"
for script in postinst postrm triggers; do
    dpkg-deb -I "$deb" "$script" >/dev/null 2>&1 && fail "the package has a $script (no library of its own to register)"
done
echo "package: $(stat -c %s "$deb") bytes, $(basename "$deb")"

# dpkg installs and removes it in a root of its own (the libraries it depends on are the
# host's, so only those checks are forced): the program runs from there, and after the
# purge nothing of it is left.
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkgroot=(dpkg --root="$root" --force-not-root --force-script-chrootless)
"${dpkgroot[@]}" --force-depends -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
    fail "dpkg could not install the package: $(tail -5 "$scratch/dpkg.log")"
"$root/usr/bin/bezierview" --version | grep -qxF "bezierview $version" ||
    fail "the bezierview dpkg installed does not run"
"${dpkgroot[@]}" --purge bezierview >>"$scratch/dpkg.log" 2>&1 ||
    fail "dpkg could not remove the package: $(tail -5 "$scratch/dpkg.log")"
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
    -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "left behind after the package's removal: $left"

finish install
