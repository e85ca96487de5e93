# shellcheck shell=bash
# The harness every end-to-end script sources first: failures said and counted, a test that
# cannot run here reported as skipped (status 77, CTest's SKIP_RETURN_CODE), waiting for a
# condition with a bound that only catches a hang, and a scratch folder cleaned up at exit
# together with whatever the script started.
#
#   fail TEXT         says "FAIL: TEXT" on standard error and counts it; after stopatfailure
#                     it also calls the script's showfailure (when defined) and ends with 1
#   skip REASON       ends the script as skipped: this machine cannot run the test at all
#   skipcase REASON   counts one case this machine cannot set up; finish then reports a skip
#   finish NAME       ends with 1 after any failure, else 77 after a skipped case, else 0
#   waitfor [-t SECONDS] COMMAND...   until the command succeeds (waitseconds unless told):
#                     one word is evaluated as shell text, several are run as they are
#   scratchfolder VARIABLE NAME       a fresh folder under /tmp in VARIABLE, removed at exit
#   atcleanup TEXT    shell text run at exit, before the scratch folder goes (last first)
#   startxserver FOLDER [SIZE [COMMAND...]]   an X server of the script's own (Xvfb, SIZE
#                     1920x1080 unless told, 24-bit, no TCP; started through COMMAND, such as
#                     taskset, when given) as DISPLAY, its pid in xserverpid (empty it when the
#                     script ends the server itself), ended at exit

# The status CTest reads as "skipped" (set as each test's SKIP_RETURN_CODE).
readonly skipstatus=77

# How long waitfor waits unless told: long enough for a machine loaded by parallel builds,
# short of CTest's time limit, so that only a hang runs out. A script may set it.
waitseconds=30

failures=0
skippedcases=0
failurestops=0
cleanups=()
scratchfolders=()

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
    if [ "$failurestops" = 1 ]; then
        if declare -F showfailure >/dev/null; then
            showfailure >&2 || true
        fi
        exit 1
    fi
}

# The first failure ends the script: for the tests whose later steps build on the earlier.
stopatfailure() { failurestops=1; }

skip() {
    echo "SKIP: $*"
    exit 77  # skipstatus
}

skipcase() {
    echo "SKIP: $*"
    skippedcases=$((skippedcases + 1))
}

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$1: $failures failures" >&2
        exit 1
    fi
    if [ "$skippedcases" -gt 0 ]; then
        echo "$1: every case run passed; $skippedcases skipped"
        exit "$skipstatus"
    fi
    echo "$1: all checks passed"
    exit 0
}

# The clock in microseconds, whatever the locale writes between seconds and their fraction.
microseconds() { echo $((10#${EPOCHREALTIME//[!0-9]/})); }

waitfor() {
    local seconds=$waitseconds
    if [ "$1" = -t ]; then
        seconds=$2
        shift 2
    fi
    local deadline=$(($(microseconds) + seconds * 1000000))
    while :; do
        if [ $# -eq 1 ]; then
            eval "$1" >/dev/null 2>&1 && return 0
        else
            "$@" >/dev/null 2>&1 && return 0
        fi
        [ "$(microseconds)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

atcleanup() { cleanups=("$1" "${cleanups[@]}"); }

runcleanups() {
    local command
    for command in "${cleanups[@]}"; do
        eval "$command" >/dev/null 2>&1 || true
    done
    # What the script started and left running (a program still waiting for a key after a
    # failed check) is ended, so that the wait for it cannot outlast the test.
    local running
    running=$(jobs -p)
    [ -z "$running" ] || kill $running 2>/dev/null || true
    wait 2>/dev/null || true
    if [ ${#scratchfolders[@]} -gt 0 ]; then
        rm -rf "${scratchfolders[@]}"
    fi
}
trap runcleanups EXIT

# Xvfb picks a free display number and writes it to descriptor 3. Now and then, with many
# servers of parallel tests coming and going, a new server's number is one whose old server
# is still going away, and the display never takes a client ("Failed to open the display"):
# such a server is given up for another.
xserverpid=""
atcleanup '[ -z "$xserverpid" ] || kill "$xserverpid"'
startxserver() {
    local folder=$1 size=${2:-1920x1080} attempt
    shift $(($# < 2 ? $# : 2))
    command -v xdpyinfo >/dev/null || skip "xdpyinfo is not installed"
    for attempt in 1 2 3; do
        rm -f "$folder/display"
        "$@" Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" \
            2>"$folder/xvfb.log" &
        xserverpid=$!
        waitfor "[ -s '$folder/display' ]" || {
            fail "Xvfb did not start: $(tail -3 "$folder/xvfb.log")"
            return 1
        }
        export DISPLAY=":$(head -1 "$folder/display")"
        waitfor -t 10 xdpyinfo && return 0
        kill "$xserverpid"
        wait "$xserverpid" 2>/dev/null
        xserverpid=""
    done
    fail "no X server of three took a client"
    return 1
}

scratchfolder() {
    local made
    made=$(mktemp -d "/tmp/e2e_$2_XXXXXX") || {
        echo "FAIL: no scratch folder under /tmp" >&2
        exit 1
    }
    scratchfolders+=("$made")
    printf -v "$1" '%s' "$made"
}
