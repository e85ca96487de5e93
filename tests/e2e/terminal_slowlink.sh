#!/usr/bin/env bash
# The viewer behind a simulated slow link (256 kbit/s, 100 ms round trip) to a terminal
# emulator (pyte), a key held at 30 presses a second: the picture settles within 0.5 s of the
# last press, Esc shows the closing report within 0.8 s, whether pressed at once or after the
# picture settled, and the settled screen is the one a fast link shows. See slowlink.py.
set -euo pipefail

build=$1
source=$2
bin=$build/bezierview
source "$(dirname "$0")/lib/common.sh"
[ -x "$bin" ] || skip "$bin is not built in this tree"
# Debian's python with its python3-pyte (scripts/install-deps), whatever python is first.
python=/usr/bin/python3
"$python" -c 'import pyte' 2>/dev/null || { fail "python3-pyte is not installed"; exit 1; }
"$python" "$source/tests/e2e/slowlink.py" "$bin" --check
echo "ok: the slow link settles as the fast one"
