#!/usr/bin/env bash
# The Windows installer and zip (dist/windows/package.sh) made from this build and tried under
# wine as a user would:
#   - the zip holds the three programs, the Windows README and LICENSE.txt (text files of
#     Windows), and bezierplot runs from wherever it is unpacked;
#   - the installer and the uninstaller carry the program's icon;
#   - a silent default install asks no administrator rights: its files in the user's own
#     Programs folder, its Start-menu entry (the GUI program) in the user's Start menu, its
#     Add/Remove entry under HKCU with Publisher, DisplayIcon, InstallLocation, EstimatedSize
#     and URLInfoAbout, nothing under Program Files or HKLM; the installed viewer runs;
#   - the silent uninstall leaves no folder, shortcut or key of the program, and the files
#     the user made beside them stay;
#   - /D= installs into a folder of the user's choice, /AllUsers (an administrator's
#     choice) into Program Files for every user; each uninstall takes its own away.
# Called as: installer.sh PROGRAM_DIR SOURCE_DIR (the build folder is PROGRAM_DIR's parent).
set -euo pipefail
build=$(cd "$1/.." && pwd)
source=$(cd "$2" && pwd)
source "$(dirname "$0")/../e2e/lib/common.sh"
scratchfolder work installer
stopatfailure
unixpath() {
    winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null
}

made=$(bash "$source/dist/windows/package.sh" "$build") || fail "package.sh failed"
setup=$(echo "$made" | grep 'setup.exe$')
zip=$(echo "$made" | grep '.zip$')

unzip -q "$zip" -d "$work/unzipped"
unpacked=$(echo "$work"/unzipped/bezierview-*)
[ "$(ls "$unpacked" | tr '\n' ' ')" = "LICENSE.txt README.txt bezierplot.exe bezierview.exe beziervieww.exe " ] ||
    fail "the zip holds $(ls "$unpacked")"
for text in README.txt LICENSE.txt; do
    [ "$(grep -c $'\r$' "$unpacked/$text")" = "$(wc -l <"$unpacked/$text")" ] ||
        fail "$text has lines not ending in CR LF"
done
! grep -qiwE 'bash|make|XDG_[A-Z_]*|~/' "$unpacked/README.txt" || fail "the README speaks of Linux: $(grep -iwE 'bash|make|XDG_[A-Z_]*|~/' "$unpacked/README.txt")"
grep -q 'tested only under wine' "$unpacked/README.txt" || fail "the README does not say how it was tested"
(cd "$work" && wine "$unpacked/bezierplot.exe" --renderer dots --png dots.png </dev/null \
    >"$work/plot.out" 2>&1) || fail "the unpacked bezierplot does not run: $(cat "$work/plot.out")"
[ -s "$work/dots.png" ] || fail "the unpacked bezierplot wrote no PNG"
echo "ok: the zip"

wrestool -x -t 14 "$build/bezierview.exe" >"$work/program.ico"
wrestool -x -t 14 "$setup" >"$work/setup.ico"
cmp -s "$work/program.ico" "$work/setup.ico" || fail "the installer does not carry the program's icon"
# Not an administrator's program: a standard user runs it as themself (an administrator is
# asked, and may then choose every user).
wrestool -x --raw -t 24 -n 1 "$setup" >"$work/setup.manifest"
grep -q 'requestedExecutionLevel level="highestAvailable"' "$work/setup.manifest" ||
    fail "the installer asks for $(grep -o 'requestedExecutionLevel level="[a-zA-Z]*"' "$work/setup.manifest")"

programs=$(unixpath '%LOCALAPPDATA%')/Programs/bezierview
startmenu=$(unixpath '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs/bezierview
desktop=$(unixpath '%USERPROFILE%')/Desktop
programfiles=$(winepath -u 'C:\Program Files\bezierview' 2>/dev/null)
commonstartmenu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\bezierview' 2>/dev/null)
uninstallkey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\bezierview'
# What the user made beside the install's folders, which the uninstall must leave (wine's
# Desktop is a link into the Linux home: a name of this run's own there).
mkdir -p "$(dirname "$programs")" "$(dirname "$startmenu")" "$desktop"
echo mine >"$(dirname "$programs")/user-notes.txt"
echo mine >"$(dirname "$startmenu")/user-entry.txt"
echo mine >"$desktop/user-picture-$$.png"

wine "$setup" /S </dev/null >"$work/setup.out" 2>&1 || fail "the installer failed"
for file in bezierview.exe beziervieww.exe bezierplot.exe uninstall.exe README.txt LICENSE.txt; do
    [ -f "$programs/$file" ] || fail "the installer put no $file in $programs"
done
[ ! -e "$programfiles" ] || fail "the per-user install wrote into Program Files"
[ ! -e "$commonstartmenu" ] || fail "the per-user install wrote into every user's Start menu"
[ -f "$startmenu/bezierview.lnk" ] || fail "no Start-menu entry in $startmenu"
strings -el "$startmenu/bezierview.lnk" | grep -q 'beziervieww.exe' ||
    grep -qa 'beziervieww.exe' "$startmenu/bezierview.lnk" || fail "the Start-menu entry does not start beziervieww.exe"
[ ! -e "$desktop/bezierview.lnk" ] || fail "the desktop shortcut was made without being asked for"
wine reg query "$uninstallkey" </dev/null 2>/dev/null | tr -d '\r' >"$work/key.txt" ||
    fail "no uninstall key in HKCU"
installed=$(winepath -w "$programs" 2>/dev/null | tr -d '\r')
value() {
    sed -n "s/^ *$1 *REG_[A-Z]* *//p" "$work/key.txt"
}
[ "$(value Publisher)" = "The bezierview authors" ] || fail "Publisher is '$(value Publisher)'"
[ "$(value DisplayIcon)" = "\"$installed\\beziervieww.exe\",0" ] || fail "DisplayIcon is '$(value DisplayIcon)'"
[ "$(value InstallLocation)" = "$installed" ] || fail "InstallLocation is '$(value InstallLocation)' not '$installed'"
homepage=$(sed -n 's/^set(BEZIER_PROJECT_URL "\([^"]*\)".*/\1/p' "$source/dist/CMakeLists.txt")
[ "$(value URLInfoAbout)" = "$homepage" ] || fail "URLInfoAbout is '$(value URLInfoAbout)', not '$homepage'"
size=$(($(value EstimatedSize)))
files=$(($(du -sk --apparent-size "$programs" | cut -f1)))
[ "$size" -ge $((files / 2)) ] && [ "$size" -le $((files * 2)) ] ||
    fail "EstimatedSize is $size KB for $files KB of files"
! wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\bezierview' </dev/null >/dev/null 2>&1 ||
    fail "the per-user install wrote an uninstall key in HKLM"
wrestool -x -t 14 "$programs/uninstall.exe" >"$work/uninstall.ico"
cmp -s "$work/program.ico" "$work/uninstall.ico" || fail "the uninstaller does not carry the program's icon"
wine "$programs/bezierview.exe" --device headless --keys Esc </dev/null >"$work/view.out" 2>&1 ||
    fail "the installed viewer does not run"
grep -q 'Os ultimos pontos de controle mostrados sao:' "$work/view.out" || fail "the installed viewer gave no report"
echo "ok: installed for the user, without administrator rights"

# The uninstaller runs from a copy of itself and returns at once: wait for it to finish.
waitgone() {
    local attempt
    for attempt in $(seq 1 300); do
        [ ! -e "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
wine "$programs/uninstall.exe" /S </dev/null >"$work/uninstall.out" 2>&1 || fail "the uninstaller failed"
waitgone "$programs" || fail "the uninstaller left $(ls "$programs")"
waitgone "$startmenu" || fail "the uninstaller left the Start-menu folder"
! wine reg query "$uninstallkey" </dev/null >/dev/null 2>&1 || fail "the uninstaller left the uninstall key"
! wine reg query 'HKCU\Software\bezierview' </dev/null >/dev/null 2>&1 || fail "the uninstaller left its settings key"
for mine in "$(dirname "$programs")/user-notes.txt" "$(dirname "$startmenu")/user-entry.txt" \
    "$desktop/user-picture-$$.png"; do
    [ "$(cat "$mine" 2>/dev/null)" = mine ] || fail "the uninstaller took the user's $mine"
    rm -f "$mine"
done
echo "ok: uninstalled, the user's files left"

# /D= takes its folder unquoted, so a folder with no space (wine quotes one that has).
chosen="$(unixpath '%USERPROFILE%')/Tools/bezierview"
wine "$setup" /S "/D=$(winepath -w "$chosen" 2>/dev/null | tr -d '\r')" </dev/null >"$work/setup.out" 2>&1 ||
    fail "the installer with /D= failed"
[ -f "$chosen/beziervieww.exe" ] || fail "/D= put nothing in $chosen"
[ ! -e "$programs" ] || fail "/D= also installed into $programs"
wine "$chosen/uninstall.exe" /S </dev/null >"$work/uninstall.out" 2>&1 || fail "the uninstaller of /D= failed"
waitgone "$chosen" || fail "the uninstaller of /D= left $(ls "$chosen")"
rmdir "$(dirname "$chosen")"
echo "ok: /D= and its uninstall"

# An administrator's choice (wine's user is one): every user's, in Program Files and HKLM.
wine "$setup" /S /AllUsers </dev/null >"$work/setup.out" 2>&1 || fail "the installer with /AllUsers failed"
[ -f "$programfiles/beziervieww.exe" ] || fail "/AllUsers put nothing in $programfiles"
[ -f "$commonstartmenu/bezierview.lnk" ] || fail "/AllUsers made no entry in every user's Start menu"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\bezierview' </dev/null >/dev/null 2>&1 ||
    fail "/AllUsers wrote no uninstall key in HKLM"
wine "$programfiles/uninstall.exe" /S </dev/null >"$work/uninstall.out" 2>&1 || fail "the all-users uninstaller failed"
waitgone "$programfiles" || fail "the all-users uninstaller left $(ls "$programfiles")"
waitgone "$commonstartmenu" || fail "the all-users uninstaller left the Start-menu folder"
! wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\bezierview' </dev/null >/dev/null 2>&1 ||
    fail "the all-users uninstaller left its key"
echo "ok: /AllUsers and its uninstall"
