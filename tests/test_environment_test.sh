#!/usr/bin/env bash
# Every test runs in the tests' environment however CTest was started (make
# test, or ctest by hand in any build folder), and the file the benchmarks
# read gives the same: no kept boards, and none in the user's state folder.
#
# Usage: test_environment_test.sh BUILD_FOLDER
set -uo pipefail
build=$1
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

[ "${GLOWMARQUINT_KEEPING-}" = off ] || fail "GLOWMARQUINT_KEEPING is '${GLOWMARQUINT_KEEPING-}', not off"
case "${XDG_STATE_HOME-}" in
    "$build"/*) ;;
    *) fail "XDG_STATE_HOME is '${XDG_STATE_HOME-}', outside the build folder $build" ;;
esac
# shellcheck disable=SC2016 # expanded by the inner shell
given=$(env -i bash -c '. "$1" && echo "$GLOWMARQUINT_KEEPING $XDG_STATE_HOME"' - "$build/test-environment.sh")
[ "$given" = "off ${XDG_STATE_HOME-}" ] || fail "test-environment.sh gives '$given'"
[ "$failures" -eq 0 ] && echo "PASS"
exit $((failures > 0))
