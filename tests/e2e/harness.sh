#!/usr/bin/env bash
# The harness the end-to-end scripts share (lib/common.sh) and the stage runner
# (scripts/ctest-stage): a failure fails, a test that cannot run is reported as skipped and
# never as passed, waits end, the scratch folder and what a script started are cleaned up
# however it ends; CTest is told that 77 means skipped; and under CI a stage fails when a
# test it expects to run is skipped.
# Arguments: BUILD_DIR SOURCE_DIR; BEZIER_CTEST_DIR is the build folder CTest runs in.
set -uo pipefail
source="$2"
source "$(dirname "$0")/lib/common.sh"
scratchfolder work harness

# Runs a small script that sources the harness; leaves its status and output.
runscript() { # name, body
    printf 'source %q\n%s\n' "$source/tests/e2e/lib/common.sh" "$2" >"$work/$1.sh"
    bash "$work/$1.sh" >"$work/$1.out" 2>&1
    echo $? >"$work/$1.status"
}
expectstatus() { # name, status
    [ "$(cat "$work/$1.status")" = "$2" ] ||
        fail "$1: status $(cat "$work/$1.status"), not $2: $(cat "$work/$1.out")"
}
expectsaid() { # name, text
    grep -qF -- "$2" "$work/$1.out" || fail "$1: does not say '$2': $(cat "$work/$1.out")"
}

# How each way of ending is reported.
runscript passes 'finish passes'
expectstatus passes 0
runscript counted 'fail "one"; fail "two"; echo "went on"; finish counted'
expectstatus counted 1
expectsaid counted "FAIL: two"
expectsaid counted "went on"
expectsaid counted "counted: 2 failures"
runscript stops 'stopatfailure; showfailure() { echo "shown: the state"; }; fail "first"; echo "went on"'
expectstatus stops 1
expectsaid stops "shown: the state"
grep -qF "went on" "$work/stops.out" && fail "stops: went on after the first failure"
runscript skipped 'skip "no such tool"; echo "ran"'
expectstatus skipped 77
expectsaid skipped "SKIP: no such tool"
grep -qF ran "$work/skipped.out" && fail "skipped: ran after the skip"
runscript skippedcase 'skipcase "one case"; finish skippedcase'
expectstatus skippedcase 77
runscript failedandskipped 'skipcase "one case"; fail "another"; finish failedandskipped'
expectstatus failedandskipped 1

# waitfor: shell text and a command with its words, a condition that comes true later, and
# one that never does, given up after its bound.
runscript waits '
waitfor "[ 1 -eq 1 ]" || fail "shell text"
waitfor test -d / || fail "a command with words"
(sleep 0.3; touch '"$work"'/later) &
waitfor -t 20 test -e '"$work"'/later || fail "a file made later"
waitfor -t 1 false && fail "a condition never true"
finish waits'
expectstatus waits 0

# The scratch folder and the clean-up commands, on a failure that ends the script too.
runscript cleans '
scratchfolder folder cleans
echo "$folder" >'"$work"'/folder
sleep 300 &
sleeper=$!
echo $sleeper >'"$work"'/sleeper
atcleanup "kill $sleeper"
atcleanup "touch '"$work"'/cleaned"
stopatfailure
fail "ends here"'
expectstatus cleans 1
[ -e "$work/cleaned" ] || fail "cleans: a clean-up command did not run"
[ ! -e "$(cat "$work/folder")" ] || fail "cleans: the scratch folder is left"
kill -0 "$(cat "$work/sleeper")" 2>/dev/null && fail "cleans: what the script started still runs"

# CTest reads 77 from every end-to-end script as "skipped".
if [ -z "${BEZIER_CTEST_DIR:-}" ]; then
    fail "BEZIER_CTEST_DIR is not set"
else
    ctest --test-dir "$BEZIER_CTEST_DIR" --show-only=json-v1 -R '^e2e_' >"$work/tests.json" ||
        fail "ctest cannot list the tests"
    python3 - "$work/tests.json" >"$work/properties" <<'EOF'
import json, sys
for test in json.load(open(sys.argv[1]))["tests"]:
    codes = [p["value"] for p in test.get("properties", []) if p["name"] == "SKIP_RETURN_CODE"]
    print(test["name"], codes[0] if codes else "none")
EOF
    [ "$(grep -c . "$work/properties")" -ge 5 ] || fail "too few e2e tests listed: $(cat "$work/properties")"
    grep -v ' 77$' "$work/properties" | grep . &&
        fail "end-to-end tests without SKIP_RETURN_CODE 77: $(grep -v ' 77$' "$work/properties")"
fi

# The stage runner on a CTest folder of its own: one test passes, one skips with leave, one
# skips without; under CI the stage fails and names only the one without leave.
stage="$work/stage"
mkdir -p "$stage"
cat >"$stage/CTestTestfile.cmake" <<'EOF'
add_test(passing "/bin/sh" "-c" "exit 0")
add_test(allowedskip "/bin/sh" "-c" "exit 77")
set_tests_properties(allowedskip PROPERTIES SKIP_RETURN_CODE 77)
add_test(unexpectedskip "/bin/sh" "-c" "exit 77")
set_tests_properties(unexpectedskip PROPERTIES SKIP_RETURN_CODE 77)
EOF
printf '# why: a test of the runner itself\nmystage allowedskip\n' >"$work/allowedskips"
runner() { # CI value
    CI=$1 ALLOWED_SKIPS="$work/allowedskips" bash "$source/scripts/ctest-stage" mystage "$stage" \
        >"$work/runner.out" 2>&1
}
runner true
status=$?
[ "$status" -ne 0 ] || fail "ctest-stage under CI passed a stage with an unexpected skip"
grep -qF "unexpectedskip" "$work/runner.out" || fail "ctest-stage does not name the unexpected skip"
sed -n '/did not run, and/,$p' "$work/runner.out" | grep -q '^    allowedskip$' &&
    fail "ctest-stage names a test allowed to skip: $(cat "$work/runner.out")"
runner false
[ $? -eq 0 ] || fail "ctest-stage failed a stage outside CI: $(cat "$work/runner.out")"
printf 'mystage allowedskip\nmystage unexpectedskip  # both allowed\n' >"$work/allowedskips"
runner true
[ $? -eq 0 ] || fail "ctest-stage under CI failed with every skip allowed: $(cat "$work/runner.out")"

finish harness
