#!/usr/bin/env bash
# The replay tool from outside: a bad script or a snapshot that cannot be
# written ends with one message naming the script's line and exit status 2,
# and leaves no file behind, not even a partial one.
# Usage: replay_tool_test.sh REPLAY_BINARY
set -uo pipefail
replay=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# check NAME STATUS STDERR_PATTERN: runs the tool on $script, else script.txt
# (after any shell set-up given in $setup), and compares exit status and
# standard error; an empty pattern wants nothing on standard error.
check() {
    local name=$1 want_status=$2 want_error=$3
    find . -maxdepth 1 -type f \( -name '*.png' -o -name '*.part-*' \) -delete
    (eval "${setup:-}"; exec "$replay" "${script:-script.txt}") 2>stderr.txt
    local status=$?
    local lines
    lines=$(wc -l <stderr.txt)
    local matches=yes
    if [ -z "$want_error" ]; then
        [ -s stderr.txt ] && matches=no
    elif ! grep -Eq "$want_error" stderr.txt; then
        matches=no
    fi
    if [ "$status" -ne "$want_status" ] || [ "$lines" -gt 1 ] || [ "$matches" = no ]; then
        echo "FAIL $name: exit $status (wanted $want_status), standard error:"
        sed 's/^/    /' stderr.txt
        failures=$((failures + 1))
        return
    fi
    echo "ok   $name"
}

# no_file NAME FILE: neither FILE nor a part of it was left.
no_file() {
    if compgen -G "$2*" >/dev/null; then
        echo "FAIL $1: left $(compgen -G "$2*" | tr '\n' ' ')"
        failures=$((failures + 1))
    fi
}

printf '0.20 key Enter\n0.30 key Esc\n0.40 key Esc\n' >script.txt
check "a whole run" 0 ""

printf '0.20 snapshot s.png\n0.30 key Enter\n' >script.txt
check "a script used up" 0 '^glowmarquint-replay: still running at end of script$'
if [ "$(head -c 8 s.png | od -An -tx1 | tr -d ' ')" != "89504e470d0a1a0a" ]; then
    echo "FAIL a script used up: s.png is no PNG file"
    failures=$((failures + 1))
fi

printf '0.20 key Enter\n\n1.234 key R\n' >script.txt
check "a malformed line" 2 '^glowmarquint-replay: script\.txt:3: bad time '"'"'1\.234'"'"''

printf '0.20 key Enter\n0.30 key \001\000\n' >script.txt
check "binary bytes" 2 '^glowmarquint-replay: script\.txt:2: '

# Endless input is refused at its first line, without reading it to its end.
script=/dev/zero
check "a script of NUL bytes" 2 '^glowmarquint-replay: /dev/zero:1: NUL byte in line$'
mkfifo endless
{ printf '0.20 key Enter\n'; yes A | tr -d '\n'; } >endless 2>/dev/null &
writer=$!
script=endless
check "an endless line" 2 '^glowmarquint-replay: endless:2: line longer than 8192 bytes$'
script=
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
rm endless

printf '0.20 key Enter\n0.50 snapshot missing/s.png\n' >script.txt
check "a snapshot into a missing folder" 2 '^glowmarquint-replay: script\.txt:2: cannot write missing/s\.png: no such folder$'
no_file "a snapshot into a missing folder" missing

mkdir -p taken.png
printf '0.50 snapshot taken.png\n' >script.txt
check "a snapshot onto a folder" 2 '^glowmarquint-replay: script\.txt:1: cannot write taken\.png: '
no_file "a snapshot onto a folder" taken.png.
rmdir taken.png

# A file size limit cuts the write short halfway (with SIGXFSZ ignored, the
# write fails with EFBIG instead of killing the process).
setup="trap '' XFSZ; ulimit -f 1"
printf '0.50 snapshot cut.png\n' >script.txt
check "a write cut short" 2 '^glowmarquint-replay: script\.txt:1: cannot write cut\.png: the file is too large$'
no_file "a write cut short" cut.png
setup=

printf '0.20 key Enter\n0.30 key Esc\n0.40 key Esc\n5.00 snapshot late.png\n' >script.txt
check "a snapshot after the end" 2 '^glowmarquint-replay: script\.txt:4: snapshot at 5\.00 never reached: the program ended at 0\.40$'
no_file "a snapshot after the end" late.png

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
