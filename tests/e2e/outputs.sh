#!/usr/bin/env bash
# Where the outputs of both programs cannot be written as asked: a full disk, a name that
# ends in '/' or names a folder, two outputs naming one file, a file the user may not write,
# a symlink planted in a shared folder. Each case has its exit status and leaves, under the
# output's name, never a half-written file nor an older trace or frame passing for the new
# one. A case this machine cannot set up is skipped with its reason, and the run is then
# reported as skipped, not as passed.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
viewer="$1/bezierview"
plotter="$1/bezierplot"
source "$(dirname "$0")/lib/common.sh"
scratchfolder scratch outputs
chmod 755 "$scratch" # an unprivileged user's folder lies inside
passes=0

# Checks a run's status and that standard error says the text; counts the case.
expectrun() { # what, status wanted, status got, text, errors file
    local before=$failures
    [ "$3" -eq "$2" ] || fail "$1: status $3, not $2: $(head -c 600 "$5")"
    [ -z "$4" ] || grep -qF -- "$4" "$5" || fail "$1: standard error does not say '$4': $(head -c 600 "$5")"
    [ "$failures" -ne "$before" ] || passes=$((passes + 1))
}

# A disk with no room left: a small tmpfs in a mount namespace of the test's own where this
# machine allows one (as root, or through a user namespace); else a file size limit, which
# fails every write to a file the same way. FULL in a command stands for a folder on it.
fullby=""
for way in "unshare --mount --propagation private" \
    "unshare --map-root-user --mount --propagation private"; do
    if $way sh -c 'mount -t tmpfs -o size=64k none "$1"' _ "$scratch" 2>/dev/null; then
        fullby=$way
        break
    fi
done
[ -n "$fullby" ] || echo "no tmpfs can be mounted here: a file size limit stands in for a full disk"

# Runs a command with its files in FULL, where the files named in olds hold "OLD" first.
# Leaves its status, its standard error and what FULL then holds: "name/" for a folder,
# "name(old)" for a file that still holds "OLD", "name(new)" for any other file.
onfulldisk() { # olds, command...
    local olds=$1
    shift
    local full="$scratch/full"
    rm -rf "$full" && mkdir "$full"
    # shellcheck disable=SC2016 # expanded by the inner shell
    local body='
        full=$1 olds=$2; shift 2
        if [ -n "$MOUNTFULL" ]; then mount -t tmpfs -o size=64k none "$full" || exit 90; fi
        for f in $olds; do mkdir -p "$(dirname "$full/$f")" && echo OLD >"$full/$f" || exit 91; done
        if [ -n "$MOUNTFULL" ]; then
            head -c 1M /dev/zero >"$full/.filler" 2>/dev/null
        else
            trap "" XFSZ
            ulimit -f 1
        fi
        args=()
        for a in "$@"; do args+=("${a//FULL/$full}"); done
        "${args[@]}" >/dev/null 2>"$full.err"
        echo $? >"$full.status"
        rm -f "$full/.filler"
        cd "$full" && find . -mindepth 1 | sort | while read -r name; do
            name=${name#./}
            if [ -d "$name" ]; then echo "$name/"
            elif [ "$(head -c 3 "$name")" = OLD ]; then echo "$name(old)"
            else echo "$name(new)"; fi
        done | tr "\n" " " >"$full.left"'
    rm -f "$full.status" "$full.err" "$full.left"
    if [ -n "$fullby" ]; then
        MOUNTFULL=1 $fullby bash -c "$body" _ "$full" "$olds" "$@"
    else
        MOUNTFULL="" bash -c "$body" _ "$full" "$olds" "$@"
    fi
}

keys="x Alt-F5 F1 Esc"
# what | status | standard error says | files left (a regular expression) | old files | command
# (FULL: a folder on the full disk). A frame lost frees the room of its old file, where a
# later frame may then fit.
fulldisk=(
    "viewer's trace|3|No space left|||$viewer --device headless --keys '$keys' --trace /dev/full"
    "viewer's trace over an old one|3|cannot write the trace file '$scratch/full/trace.txt'||trace.txt|$viewer --device headless --keys '$keys' --trace FULL/trace.txt"
    "viewer's frames over old ones|3|frames could not be written to $scratch/full/frames|frames/ (frames/frame-000[0-9].png\\(new\\) )*frames/other.png\\(old\\) |frames/frame-0001.png frames/frame-0002.png frames/other.png|$viewer --device headless --keys '$keys' --frames FULL/frames"
    "bezierplot's trace|1|No space left|||$plotter --png /dev/null --trace /dev/full"
    "bezierplot's trace over an old one|1|cannot write the trace file '$scratch/full/trace.txt'||trace.txt|$plotter --png /dev/null --trace FULL/trace.txt"
    "bezierplot's picture|1|cannot write /dev/full: No space left|||$plotter --png /dev/full"
    "bezierplot's image|1|cannot write /dev/full: No space left|||$plotter --img /dev/full"
    "bezierplot's picture over an old one|1|cannot write $scratch/full/pic.png|pic.png\\(old\\) |pic.png|$plotter --png FULL/pic.png"
)
for row in "${fulldisk[@]}"; do
    IFS='|' read -r what status said left olds command <<<"$row"
    eval "words=($command)"
    onfulldisk "$olds" "${words[@]}"
    expectrun "$what on a full disk" "$status" "$(cat "$scratch/full.status")" "$said" "$scratch/full.err"
    [[ "$(cat "$scratch/full.left")" =~ ^$left$ ]] ||
        fail "$what on a full disk: left '$(cat "$scratch/full.left")', not '$left'"
done

# Names that end in '/' or name a folder are no file names, and like two outputs naming one
# file (standard output by any of its names among them) a bad option, before anything is drawn.
names="$scratch/names"
mkdir -p "$names/folder"
# what | status | standard error says | command (NAMES: a folder holding folder/)
odd=(
    "--img ending in /|2|cannot write $names/folder/: Is a directory|$plotter --img NAMES/folder/"
    "--img /|2|cannot write /: Is a directory|$plotter --img /"
    "--png ending in /|2|cannot write $names/new/: Is a directory|$plotter --png NAMES/new/"
    "--png naming a folder|2|cannot write $names/folder: Is a directory|$plotter --png NAMES/folder"
    "bezierplot's --trace ending in /|2|Is a directory|$plotter --png /dev/null --trace NAMES/folder/"
    "viewer's --trace ending in /|2|cannot write the trace file '$names/new/': Is a directory|$viewer --device headless --keys Esc --trace NAMES/new/"
    "viewer's --trace naming a folder|2|Is a directory|$viewer --device headless --keys Esc --trace NAMES/folder"
    "--png /dev/stdout and --img -|2|--img and --png name the same file|$plotter --png /dev/stdout --img -"
    "--png - and --trace /dev/stdout|2|--png and --trace name the same file|$plotter --png - --trace /dev/stdout"
    "--png /dev/fd/1 and --img /dev/stdout|2|name the same file|$plotter --png /dev/fd/1 --img /dev/stdout"
    "--png and --img of one name|2|name the same file|$plotter --png NAMES/x.IMG --img NAMES/x"
    "/dev/null twice|0||$plotter --png /dev/null --img /dev/null"
)
for row in "${odd[@]}"; do
    IFS='|' read -r what status said command <<<"$row"
    eval "words=($command)"
    words=("${words[@]//NAMES/$names}")
    "${words[@]}" >"$scratch/names.out" 2>"$scratch/names.err"
    expectrun "$what" "$status" $? "$said" "$scratch/names.err"
    leftover=$(cd "$names" && find . -mindepth 1 | sort | tr '\n' ' ')
    [ "$leftover" = "./folder " ] || fail "$what: files left in the folder: $leftover"
done

# A run that the graphics library ends (no device opens: status 255) still puts its trace in
# place, and leaves no temporary file beside it.
ended="$scratch/ended"
mkdir "$ended"
"$viewer" --device terminal --keys Esc --trace "$ended/trace" </dev/null >/dev/null 2>"$scratch/ended.err"
expectrun "trace of a run without graphics" 255 $? "no terminal" "$scratch/ended.err"
[ "$(ls -A "$ended")" = trace ] || fail "trace of a run without graphics: left $(ls -A "$ended")"
[ "$(head -n 2 "$ended/trace" | tr '\n' ' ')" = "getch 27 initgraph failed " ] ||
    fail "trace of a run without graphics: $(head -c 200 "$ended/trace")"

# A file the user could not open for writing is not replaced by a rename that needs only the
# folder's permission: run as an unprivileged user (root may write anything).
# A build folder the user cannot reach (a checkout under /root) is left for copies of the
# programs in the scratch folder.
asuser=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
    if ! "${nobody[@]}" test -x "$plotter"; then
        mkdir "$scratch/programs"
        cp "$viewer" "$plotter" "$scratch/programs/"
        viewer="$scratch/programs/bezierview"
        plotter="$scratch/programs/bezierplot"
    fi
    if "${nobody[@]}" "$plotter" --version >/dev/null 2>&1; then
        asuser=("${nobody[@]}")
    fi
fi
protected="$scratch/protected"
if [ "$(id -u)" -eq 0 ] && [ ${#asuser[@]} -eq 0 ]; then
    skipcase "write-protected file: running as root, and setpriv cannot run the programs as nobody"
else
    mkdir "$protected"
    [ ${#asuser[@]} -eq 0 ] || chown nobody "$protected"
    "${asuser[@]}" sh -c 'echo OLD >"$1/out.png" && chmod 0444 "$1/out.png"' _ "$protected"
    if "${asuser[@]}" sh -c 'echo new >"$1/out.png"' _ "$protected" 2>/dev/null; then
        fail "write-protected file: the shell itself could write it, so the case shows nothing"
    else
        "${asuser[@]}" "$plotter" --png "$protected/out.png" 2>"$scratch/protected.err"
        expectrun "write-protected picture" 1 $? "cannot write $protected/out.png: Permission denied" \
            "$scratch/protected.err"
        "${asuser[@]}" "$viewer" --device headless --keys Esc --trace "$protected/out.png" \
            >/dev/null 2>"$scratch/protected.err"
        expectrun "write-protected trace" 2 $? "cannot write the trace file '$protected/out.png': Permission denied" \
            "$scratch/protected.err"
        [ "$(cat "$protected/out.png")" = OLD ] || fail "write-protected file: it was replaced"
        [ "$(ls -A "$protected")" = out.png ] || fail "write-protected file: left $(ls -A "$protected")"
    fi
fi

# A symlink planted in a shared sticky folder by another user, to a file of the user's own:
# the system refuses to follow it (fs.protected_symlinks), and so must the programs.
if [ "$(cat /proc/sys/fs/protected_symlinks 2>/dev/null)" != 1 ]; then
    skipcase "planted symlink: fs.protected_symlinks is not 1 here, so the system follows such a link"
elif [ ${#asuser[@]} -eq 0 ] || ! id daemon >/dev/null 2>&1; then
    skipcase "planted symlink: needs root, setpriv and the users nobody and daemon"
else
    shared="$scratch/shared"
    mkdir "$shared" && chmod 1777 "$shared"
    "${asuser[@]}" sh -c 'echo VICTIM >"$1/victim.png"' _ "$protected"
    setpriv --reuid=daemon --regid="$(id -g daemon)" --clear-groups -- \
        ln -s "$protected/victim.png" "$shared/out.png"
    if "${asuser[@]}" sh -c 'echo new >"$1/out.png"' _ "$shared" 2>/dev/null; then
        fail "planted symlink: the shell itself followed it, so the case shows nothing"
    else
        "${asuser[@]}" "$plotter" --png "$shared/out.png" 2>"$scratch/planted.err"
        expectrun "planted symlink" 1 $? "Permission denied" "$scratch/planted.err"
        [ "$(cat "$protected/victim.png")" = VICTIM ] || fail "planted symlink: its target was replaced"
    fi
fi

# The new file is on the disk before its name replaces the old one, and the name after.
if ! command -v strace >/dev/null; then
    skipcase "flushing before the rename: no strace here"
else
    strace -f -qq -e trace=fsync,rename,renameat,renameat2 -o "$scratch/strace.log" \
        "$plotter" --png "$scratch/synced.png" 2>"$scratch/strace.err"
    calls=$(sed -E 's/^[0-9]+ +//; s/\(.*//' "$scratch/strace.log" | tr '\n' ' ')
    if [[ " $calls" =~ \ fsync\ rename[a-z0-9]*\ fsync\  ]]; then
        passes=$((passes + 1))
    else
        fail "flushing before the rename: the calls were '$calls'"
    fi
fi

echo "outputs: $passes cases passed, $failures failed, $skippedcases skipped"
finish outputs
