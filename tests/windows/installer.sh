#!/usr/bin/env bash
# The Windows installer and zip (dist/windows/package.sh) made from this build and tried under
# wine: a silent install puts both programs, the Start-menu entry and the uninstaller in
# place, the installed viewer runs, and the uninstaller takes all of it away again; the zip
# holds the two programs, which run from wherever it is unpacked.
# Called as: installer.sh PROGRAM_DIR SOURCE_DIR (the build folder is PROGRAM_DIR's parent).
set -euo pipefail
build=$(cd "$1/.." && pwd)
source=$(cd "$2" && pwd)
source "$(dirname "$0")/../e2e/lib/common.sh"
scratchfolder work installer
stopatfailure

made=$(bash "$source/dist/windows/package.sh" "$build") || fail "package.sh failed"
setup=$(echo "$made" | grep 'setup.exe$')
zip=$(echo "$made" | grep '.zip$')

unzip -q "$zip" -d "$work/unzipped"
unpacked=$(echo "$work"/unzipped/bezierview-*)
for file in bezierview.exe bezierplot.exe README.md LICENSE; do
    [ -f "$unpacked/$file" ] || fail "the zip lacks $file"
done
(cd "$work" && wine "$unpacked/bezierplot.exe" --renderer dots --png dots.png </dev/null \
    >"$work/plot.out" 2>&1) || fail "the unpacked bezierplot does not run: $(cat "$work/plot.out")"
[ -s "$work/dots.png" ] || fail "the unpacked bezierplot wrote no PNG"
echo "ok: the zip"

programfiles=$(winepath -u 'C:\Program Files\bezierview' 2>/dev/null)
startmenu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\bezierview' 2>/dev/null)
wine "$setup" /S </dev/null >"$work/setup.out" 2>&1 || fail "the installer failed"
for file in bezierview.exe bezierplot.exe uninstall.exe; do
    [ -f "$programfiles/$file" ] || fail "the installer put no $file in $programfiles"
done
[ -f "$startmenu/bezierview.lnk" ] || fail "no Start-menu entry in $startmenu"
wine "$programfiles/bezierview.exe" --device headless --keys Esc </dev/null >"$work/view.out" 2>&1 ||
    fail "the installed viewer does not run"
grep -q 'Os ultimos pontos de controle mostrados sao:' "$work/view.out" || fail "the installed viewer gave no report"
echo "ok: installed"

wine "$programfiles/uninstall.exe" /S </dev/null >"$work/uninstall.out" 2>&1 || fail "the uninstaller failed"
# The uninstaller runs from a copy of itself and returns at once: wait for it to finish.
for attempt in $(seq 1 200); do
    [ ! -e "$programfiles" ] && [ ! -e "$startmenu" ] && break
    sleep 0.1
done
[ ! -e "$programfiles/bezierview.exe" ] || fail "the uninstaller left bezierview.exe"
[ ! -e "$startmenu" ] || fail "the uninstaller left the Start-menu folder"
echo "ok: uninstalled"
