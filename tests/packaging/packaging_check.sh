#!/usr/bin/env bash
# The files that install the editor as a desktop program, checked with the
# tools that desktops and Debian check them with:
#
#   packaging_check.sh desktop-entry FILE      desktop-file-validate
#   packaging_check.sh metainfo FILE           appstreamcli validate --no-net
#   packaging_check.sh manual-page FILE...     groff -ww -man and mandoc -Tlint, no warnings
#   packaging_check.sh deb BUILD_DIR           the Debian package: computed dependencies, lintian
#   packaging_check.sh install SOURCE_DIR BUILD_DIR APP_ID SCRIPT
#                                              `make install` into a temporary DESTDIR: its files,
#                                              stripped programs, and its replay tool replaying SCRIPT
#   packaging_check.sh run SOURCE_DIR          `make run` in a folder of its own without GoogleTest:
#                                              the editor's packages and targets alone (with
#                                              the tool that writes its colour tables)
#
# Exit 77 (skipped) when a tool is missing; scripts/install-deps installs
# them all for the tests.
set -euo pipefail
# The make targets checked here run as make of their own, not as part of a
# make that started these checks.
unset MAKEFLAGS MFLAGS MAKELEVEL

fail() {
    echo "FAIL: $*"
    exit 1
}

need() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null 2>&1 ||
            { echo "SKIP: $tool is not installed (scripts/install-deps test deb installs it)"; exit 77; }
    done
}

work=
temporary_folder() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}

check_desktop_entry() {
    need desktop-file-validate
    local report
    report=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate $1: $report"
    [ -z "$report" ] || echo "$report"
    ! grep -Eq 'error|warning' <<<"$report" || fail "desktop-file-validate warns about $1"
}

# appstreamcli fails on errors and warnings; infos fail here too, all but the
# one that says the .example top-level domain is unknown to it (it is
# reserved, so that the id names no one's real domain).
appstream_check() {
    local report status=0
    report=$(appstreamcli "$@" 2>&1) || status=$?
    echo "$report"
    [ "$status" -eq 0 ] || fail "appstreamcli $* finds errors or warnings"
    ! grep -E '^ *I: ' <<<"$report" | grep -vq 'cid-maybe-not-rdns' || fail "appstreamcli $* gives infos"
}

check_metainfo() {
    need appstreamcli
    appstream_check validate --no-net --explain "$1"
}

check_manual_pages() {
    need groff mandoc
    local page report
    for page; do
        report=$(groff -ww -man -Tutf8 -z "$page" 2>&1) || fail "groff cannot render $page: $report"
        [ -z "$report" ] || fail "groff warns about $page: $report"
        mandoc -Tlint -Wwarning "$page" || fail "mandoc -Tlint warns about $page"
    done
}

# Exactly one .deb in FOLDER, printed.
the_package_in() {
    local packages=("$1"/*.deb)
    [ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "expected one package in $1, found: ${packages[*]}"
    echo "${packages[0]}"
}

check_deb() {
    local build=$1
    need cpack dpkg-deb dpkg-shlibdeps file lintian
    temporary_folder
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack could not build the package"; }
    local package depends
    package=$(the_package_in "$work")
    depends=$(dpkg-deb -f "$package" Depends)
    echo "Depends: $depends"
    local library
    for library in libc6 libsdl2-2.0-0 libpng16-16; do
        grep -q "\b$library\b" <<<"$depends" || fail "the package does not depend on $library"
    done
    # Without it a window on Wayland has no title bar.
    dpkg-deb -f "$package" Recommends | grep -q '\blibdecor-0-plugin-1-cairo\b' ||
        fail "the package does not recommend libdecor's plugin"
    local status=0 report
    # Its own temporary files (it leaves some) go with the folder.
    TMPDIR=$work lintian --fail-on error --display-info "$package" >"$work/lintian.log" 2>&1 || status=$?
    report=$(grep -v 'running with root privileges' "$work/lintian.log" || true)
    echo "lintian $(basename "$package"): ${report:-no tags}"
    [ "$status" -eq 0 ] || fail "lintian reports errors (status $status)"
}

# The PNG's width and height from its header, as "WIDTHxHEIGHT".
png_size() {
    local header
    header=$(od -A n -t x1 -j 16 -N 8 "$1" | tr -d ' \n')
    echo "$((16#${header:0:8}))x$((16#${header:8:8}))"
}

check_install() {
    local source=$1 build=$2 id=$3 script
    script=$(realpath "$4")
    need cmake make appstreamcli file
    temporary_folder
    local root=$work/root
    make -C "$source" --no-print-directory install BUILD_DIR="$build" DESTDIR="$root" PREFIX=/usr JOBS=2 \
        >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "make install failed"; }

    local file
    local expected=(
        usr/bin/glowmarquint usr/bin/glowmarquint-replay
        "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml"
        usr/share/man/man6/glowmarquint.6.gz usr/share/man/man1/glowmarquint-replay.1.gz
        usr/share/doc/glowmarquint/copyright usr/share/doc/glowmarquint/changelog.gz)
    for file in "${expected[@]}"; do
        [ -f "$root/$file" ] || fail "not installed: /$file"
    done
    [ -x "$root/usr/bin/glowmarquint" ] && [ -x "$root/usr/bin/glowmarquint-replay" ] ||
        fail "the programs are not executable"
    local program
    for program in glowmarquint glowmarquint-replay; do
        file -b "$root/usr/bin/$program" | grep -q ', stripped' ||
            fail "/usr/bin/$program is installed with its symbols: $(file -b "$root/usr/bin/$program")"
    done
    local size
    for size in 16 32 48 64 128 256; do
        file=$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png
        [ -f "$file" ] || fail "no ${size} px icon: $file"
        [ "$(png_size "$file")" = "${size}x$size" ] || fail "$file is $(png_size "$file"), not ${size}x$size"
    done
    local unexpected
    unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -vxF -f <(printf '%s\n' "${expected[@]}") |
        grep -v '^usr/share/icons/hicolor/[0-9]*x[0-9]*/apps/' || true)
    [ -z "$unexpected" ] || fail "installed but not expected: $unexpected"

    # The desktop entry, its metadata and its icons as a software centre sees them.
    appstream_check validate-tree --no-net "$root"

    # The installed editor starts and refuses cleanly without a display or a terminal.
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$root/usr/bin/glowmarquint" </dev/null >"$work/editor.out" 2>&1 || status=$?
    [ "$status" -eq 1 ] || { cat "$work/editor.out"; fail "the installed editor exited $status, not 1"; }

    # The installed replay tool writes the same picture as the one in the build folder.
    mkdir "$work/installed" "$work/built"
    (cd "$work/installed" && "$root/usr/bin/glowmarquint-replay" "$script") ||
        fail "the installed replay tool failed on $script"
    (cd "$work/built" && "$build/glowmarquint-replay" "$script") || fail "the built replay tool failed on $script"
    [ "$(png_size "$work/installed/board.png")" = 320x200 ] || fail "the snapshot is not 320 x 200"
    cmp "$work/installed/board.png" "$work/built/board.png" ||
        fail "the installed replay tool's picture differs from the built one's"
}

# `make run` where GoogleTest is not installed (CMake is told not to find
# it): it installs no test packages, builds the editor alone and starts it,
# which without a display or a terminal refuses in one line.
check_run() {
    local source=$1
    need make cmake
    temporary_folder
    local groups group
    groups=$(make -C "$source" --no-print-directory -n run | sed -n 's|.*scripts/install-deps ||p' | head -1)
    [ -n "$groups" ] || fail "make run installs no packages"
    for group in $groups; do
        ! grep -q '^libgtest-dev\b' "$source/scripts/packages-$group.txt" ||
            fail "make run installs libgtest-dev (group $group)"
    done
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        make -C "$source" --no-print-directory run BUILD_DIR="$work/build" JOBS=4 \
        CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON" \
        </dev/null >"$work/run.log" 2>&1 || status=$?
    grep -q '^glowmarquint: error: cannot start: ' "$work/run.log" ||
        { tail -20 "$work/run.log"; fail "make run did not start the editor (status $status)"; }
    local built
    built=$(cd "$work/build" && find . -type f -perm -u+x -name 'glow*' | sed 's|^\./||' | sort | tr '\n' ' ')
    # The terminal's colour tables and the colour names of the board in
    # words are written at build time by tools of the build: they are part
    # of building the editor.
    [ "$built" = "glowmarquint tools/glow_generate_colour_names tools/glow_generate_colour_tables " ] ||
        fail "make run built more than the editor: $built"
}

command=${1:-}
shift || true
case "$command" in
    desktop-entry) check_desktop_entry "$@" ;;
    metainfo) check_metainfo "$@" ;;
    manual-page) check_manual_pages "$@" ;;
    deb) check_deb "$@" ;;
    install) check_install "$@" ;;
    run) check_run "$@" ;;
    *) echo "usage: packaging_check.sh desktop-entry|metainfo|manual-page|deb|install|run ARGS" >&2; exit 2 ;;
esac
echo "PASS"
