#!/usr/bin/env bash
# The programs' resources and subsystems, read from the .exe files as Windows reads them:
# each carries the program's icon (16, 32, 48 and 256 pixels), a version resource of the
# project's version and an application manifest with PerMonitorV2 DPI awareness, long paths,
# the UTF-8 code page and Windows 10 and 11 among its systems; bezierview.exe and
# bezierplot.exe are console programs, beziervieww.exe (the Start menu's) a GUI one.
# Called as: resources.sh PROGRAM_DIR SOURCE_DIR (the .exe files are in PROGRAM_DIR's parent).
set -euo pipefail
build=$(cd "$1/.." && pwd)
source=$(cd "$2" && pwd)
source "$(dirname "$0")/../e2e/lib/common.sh"
scratchfolder work resources
stopatfailure
for tool in wrestool icotool x86_64-w64-mingw32-objdump; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps test)"
done
version=$(sed -n 's/^project(bezierview VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")

for program in bezierview beziervieww bezierplot; do
    exe=$build/$program.exe
    [ -f "$exe" ] || fail "$program.exe is not built"
    listed=$(wrestool -l "$exe" 2>&1)
    for kind in group_icon version; do
        grep -q "type=$kind" <<<"$listed" || fail "$program.exe has no $kind resource: $listed"
    done
    grep -q -- '--type=24 --name=1 ' <<<"$listed" || fail "$program.exe has no manifest: $listed"

    wrestool -x -t 14 "$exe" >"$work/$program.ico"
    sizes=$(icotool -l "$work/$program.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' |
        sort -n | tr '\n' ' ')
    [ "$sizes" = "16x16 32x32 48x48 256x256 " ] || fail "$program.exe's icon has the sizes $sizes"

    # The version resource's strings are UTF-16: read as bytes, every other one is zero.
    wrestool -x --raw -t 16 "$exe" | tr -d '\0' >"$work/$program.version"
    for text in "ProductName" "bezierview" "FileVersion$version" "ProductVersion$version" \
        "CompanyNameThe bezierview authors" "LegalCopyright" "OriginalFilename$program.exe"; do
        grep -qaF "$text" "$work/$program.version" || fail "$program.exe's version lacks '$text'"
    done

    wrestool -x --raw -t 24 -n 1 "$exe" >"$work/$program.manifest"
    for setting in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>' \
        '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
        '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' \
        '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
        '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'; do
        grep -qF "$setting" "$work/$program.manifest" || fail "$program.exe's manifest lacks $setting"
    done
    xmllint --noout "$work/$program.manifest" || fail "$program.exe's manifest is no well-formed XML"
done
echo "ok: icon, version and manifest in every program"

subsystem() {
    x86_64-w64-mingw32-objdump -p "$build/$1.exe" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'
}
[ "$(subsystem bezierview)" = "(Windows CUI)" ] || fail "bezierview.exe is $(subsystem bezierview)"
[ "$(subsystem bezierplot)" = "(Windows CUI)" ] || fail "bezierplot.exe is $(subsystem bezierplot)"
[ "$(subsystem beziervieww)" = "(Windows GUI)" ] || fail "beziervieww.exe is $(subsystem beziervieww)"
echo "ok: the console programs and the window's"
