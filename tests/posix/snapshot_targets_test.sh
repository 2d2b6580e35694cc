#!/usr/bin/env bash
# The replay tool's snapshots onto paths that are not regular files. A FIFO
# or a device is written into, as a shell redirection would, and stays what
# it was; a socket and a symbolic link to nothing are refused and left alone
# (a folder: replay_tool_test.cpp); a symbolic link to a file stays a link,
# and one into /proc (standard output) has its open file written in place.
# The devices are private ones made for the test (as root), never the
# system's own.
# Usage: snapshot_targets_test.sh REPLAY_BINARY
set -uo pipefail
replay=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL $1"
    sed 's/^/    /' stderr.txt 2>/dev/null
    failures=$((failures + 1))
}

# snapshot FILE: runs the tool on a script whose only command is a snapshot
# into FILE; sets $status and leaves standard error in stderr.txt.
snapshot() {
    printf '0.10 snapshot %s\n' "$1" >script.txt
    timeout 60 "$replay" script.txt 2>stderr.txt
    status=$?
}
# written NAME: the tool wrote its snapshot (and then ran out of script).
written() {
    [ "$status" -eq 0 ] && grep -qx 'glowmarquint-replay: still running at end of script' stderr.txt
}
# refused NAME FILE CAUSE: exit 2 and one line naming the file and the cause.
refused() {
    [ "$status" -eq 2 ] && [ "$(wc -l <stderr.txt)" -eq 1 ] &&
        grep -qx "glowmarquint-replay: script.txt:1: cannot write $2: $3" stderr.txt
}
device_numbers() { stat -c '%F %t:%T' "$1"; }

snapshot regular.png
if written && cmp -s <(head -c 8 regular.png) <(printf '\211PNG\r\n\032\n'); then
    echo "ok   a regular file"
else
    fail "a regular file"
fi

mkfifo pipe
timeout 60 cat pipe >from-pipe.png &
reader=$!
snapshot pipe
wait "$reader"
if written && [ -p pipe ] && cmp -s regular.png from-pipe.png; then echo "ok   a FIFO"; else fail "a FIFO"; fi

printf '0.10 snapshot /dev/stdout\n' >script.txt
timeout 60 "$replay" script.txt 2>stderr.txt | cat >from-stdout.png
if cmp -s regular.png from-stdout.png; then echo "ok   standard output, a pipe"; else fail "standard output, a pipe"; fi

# Private devices: the null device (1, 3) and the full one (1, 7).
if mknod null c 1 3 2>/dev/null && mknod full c 1 7 2>/dev/null && : >null 2>/dev/null; then
    before=$(device_numbers null)
    snapshot null
    if written && [ "$(device_numbers null)" = "$before" ]; then echo "ok   a device"; else fail "a device"; fi
    before=$(device_numbers full)
    snapshot full
    if refused "a full device" full "no space left on the device" && [ "$(device_numbers full)" = "$before" ]; then
        echo "ok   a full device"
    else
        fail "a full device"
    fi
elif [ "$(id -u)" -ne 0 ]; then
    # Without root /dev/null cannot be replaced, so it is safe to name.
    snapshot /dev/null
    if written && [ -c /dev/null ]; then echo "ok   /dev/null"; else fail "/dev/null"; fi
else
    echo "skip devices: root here may not make a private device (mknod), and /dev/null is not risked"
fi

echo old >target.png
ln -s target.png link.png
snapshot link.png
if written && [ -L link.png ] && cmp -s regular.png target.png; then echo "ok   a link to a file"; else fail "a link to a file"; fi

# A link into /proc names a file that standard output has open, as
# /dev/stdout does (a private link here, so that a fault cannot replace the
# system's own): the file is written where it is, as a shell would, also
# when it is deleted. Replacing the link would turn it into a file.
ln -s /proc/self/fd/1 to-stdout
printf '0.10 snapshot to-stdout\n' >script.txt
: >stdout.png
before=$(stat -c %i stdout.png)
timeout 60 "$replay" script.txt >stdout.png 2>stderr.txt
status=$?
if written && [ -L to-stdout ] && [ "$(stat -c %i stdout.png)" = "$before" ] && cmp -s regular.png stdout.png; then
    echo "ok   standard output, a file"
else
    fail "standard output, a file"
fi
exec 3>deleted.png
rm deleted.png
timeout 60 "$replay" script.txt >&3 2>stderr.txt
status=$?
if written && [ -L to-stdout ] && cmp -s regular.png /proc/$$/fd/3; then
    echo "ok   standard output, a deleted file"
else
    fail "standard output, a deleted file"
fi
exec 3>&-

ln -s nowhere.png dangling.png
snapshot dangling.png
if refused "a link to nothing" dangling.png "is a symbolic link to nothing" && [ -L dangling.png ] &&
    [ ! -e nowhere.png ]; then
    echo "ok   a link to nothing"
else
    fail "a link to nothing"
fi

if command -v python3 >/dev/null && python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("socket")'; then
    snapshot socket
    if refused "a socket" socket "is a socket" && [ -S socket ]; then echo "ok   a socket"; else fail "a socket"; fi
fi

# The system's own devices are still devices (a tripwire; never written here).
for device in /dev/null /dev/full; do
    [ -c "$device" ] || fail "$device is no longer a character device"
done
[ -L /dev/stdout ] || fail "/dev/stdout is no longer a symbolic link"

[ "$failures" -eq 0 ] || {
    echo "$failures failed"
    exit 1
}
