#!/usr/bin/env bash
# A signal that ends the replay tool while it writes a snapshot takes the
# unfinished NAME.part-PID-N file with it. strace holds the tool a second
# inside each write, so the signal always comes while the part file is
# there; the tool must still end by that signal.
# Usage: unfinished_files_test.sh REPLAY
set -uo pipefail
replay=$(realpath "$1")
if ! command -v strace >/dev/null 2>&1; then
    echo "SKIP: strace is not installed (scripts/install-deps test installs it)"
    exit 77
fi
# The leak checker of a sanitizer build cannot run under strace.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Background jobs of a shell without job control ignore SIGINT.
set -m
failures=0
fail() {
    echo "FAIL $*"
    sed 's/^/    /' errors.txt 2>/dev/null
    failures=$((failures + 1))
}

printf '0.10 snapshot picture.png\n0.20 snapshot picture.png\n' >script.txt
for signal in TERM INT HUP; do
    rm -f picture.png*
    strace -qq -o /dev/null -e trace=write -e inject=write:delay_enter=1000000:when=1+ \
        "$replay" script.txt 2>errors.txt &
    tracer=$!
    part=
    for _ in $(seq 250); do
        part=$(compgen -G 'picture.png.part-*') && break
        sleep 0.02
    done
    if [ -z "$part" ]; then
        fail "SIG$signal: no part file appeared"
        kill "$tracer" 2>/dev/null
        wait "$tracer" 2>/dev/null
        continue
    fi
    pid=${part#picture.png.part-}
    pid=${pid%-*}
    kill "-$signal" "$pid"
    wait "$tracer" 2>/dev/null
    status=$?
    left=$(compgen -G 'picture.png*' | tr '\n' ' ')
    if [ -n "$left" ]; then
        fail "SIG$signal: left $left"
    elif [ "$status" -ne $((128 + $(kill -l "$signal"))) ]; then
        fail "SIG$signal: exit status $status"
    else
        echo "ok   SIG$signal"
    fi
done

[ "$failures" -eq 0 ] || {
    echo "$failures failed"
    exit 1
}
