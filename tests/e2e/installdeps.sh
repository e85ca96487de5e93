#!/usr/bin/env bash
# scripts/install-deps against a package database of its own (stand-ins for dpkg, dpkg-query
# and apt-get): a package there only for another architecture is missing for this one and is
# asked for with the machine's architecture, an "all" package counts as there, an ARM64 one is
# asked for as NAME:arm64; a second run after the first has installed everything asks for
# nothing.
# Arguments: BUILD_DIR SOURCE_DIR.
set -uo pipefail
script="$2/scripts/install-deps"
source "$(dirname "$0")/lib/common.sh"
scratchfolder stubs installdeps

# The database: one "name architecture" line per installed package.
cat >"$stubs/dpkg" <<'EOF'
#!/usr/bin/env bash
case "$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) echo arm64 ;;
  --add-architecture) echo "dpkg $*" >>"$STUBS/asked" ;;
esac
EOF
cat >"$stubs/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT NAME[:ARCH], as dpkg-query answers it: a bare name gives every
# architecture installed.
format=${2#-f=}
name=${3%%:*}
arch=""
[[ $3 == *:* ]] && arch=${3#*:}
found=1
while read -r package architecture; do
    if [ "$package" = "$name" ] && { [ -z "$arch" ] || [ "$arch" = "$architecture" ]; }; then
        line=${format//'${Architecture}'/$architecture}
        line=${line//'${Status}'/install ok installed}
        printf "${line//'${Package}'/$package}"
        found=0
    fi
done <"$STUBS/installed"
[ "$found" -eq 0 ] || echo "dpkg-query: no packages found matching $3" >&2
exit "$found"
EOF
cat >"$stubs/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STUBS/asked"
[ "$1" = install ] || exit 0
for package in "$@"; do
    case "$package" in
      -*|install) ;;
      *:*) echo "${package%%:*} ${package#*:}" >>"$STUBS/installed" ;;
    esac
done
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$stubs/sudo"
printf '#!/bin/sh\n' >"$stubs/npm" # asked for apart, when the machine has no npm at all
chmod +x "$stubs/dpkg" "$stubs/dpkg-query" "$stubs/apt-get" "$stubs/sudo" "$stubs/npm"

run_packages="g++ cmake make pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev libgif-dev gettext"
installdeps() {  # mode
    rm -f "$stubs/asked"
    STUBS="$stubs" PATH="$stubs:$PATH" bash "$script" "$1" >"$stubs/said" 2>&1 ||
        fail "install-deps $1: status $?: $(cat "$stubs/said")"
    cat "$stubs/asked" 2>/dev/null
}

# Everything of "run" there for amd64, console-setup-linux as "all", but the SDL headers only
# for arm64 (a machine whose ARM64 libraries came first).
: >"$stubs/installed"
for package in $run_packages; do
    [ "$package" = libsdl2-dev ] || echo "$package amd64" >>"$stubs/installed"
done
echo "libsdl2-dev arm64" >>"$stubs/installed"
echo "console-setup-linux all" >>"$stubs/installed"
asked=$(installdeps run)
grep -qx "apt-get install -y -qq --no-install-recommends libsdl2-dev:amd64" <<<"$asked" ||
    fail "the native SDL headers beside the arm64 ones were not asked for: $asked"
asked=$(installdeps run)
[ -z "$asked" ] || fail "a second run asked again: $asked"

# A fresh machine for "test": the native packages are asked for as :amd64, the ARM64 ones as
# :arm64 (after adding the architecture, which the stand-in reports there already), and then
# nothing more.
: >"$stubs/installed"
asked=$(installdeps test)
install=$(grep '^apt-get install' <<<"$asked")
for package in libsdl2-dev:amd64 libsdl2-dev:arm64 libgtest-dev:arm64 cmake:amd64 emscripten:amd64; do
    grep -qF " $package" <<<"$install" || fail "a fresh machine: $package was not asked for: $install"
done
grep -qE ' libsdl2-dev( |$)' <<<"$install" && fail "a package asked for without its architecture: $install"
asked=$(installdeps test)
[ -z "$asked" ] || fail "a second run on the fresh machine asked again: $asked"

finish installdeps
