#!/usr/bin/env bash
# private-syslog.sh RECEIVED COMMAND...: runs COMMAND in a private mount namespace whose /dev/log
# is a listener of its own (the machine's /dev/log is never touched), which appends every
# datagram that syslog(3) sends to the file RECEIVED, one a line. Its exit code is COMMAND's.
set -euo pipefail
readonly RECEIVED="$1"
shift

if [[ "${PRIVATE_SYSLOG_INSIDE:-}" != 1 ]]; then
    ns=(unshare --mount --propagation private)
    [[ $(id -u) -eq 0 ]] || ns=(unshare --map-root-user --mount --propagation private)
    exec env PRIVATE_SYSLOG_INSIDE=1 "${ns[@]}" bash "$0" "$RECEIVED" "$@"
fi
unset PRIVATE_SYSLOG_INSIDE

# A /dev of the namespace's own: the devices a program needs, and room for a socket named log.
keep=$(mktemp -d)
mount --rbind /dev "$keep"
mount -t tmpfs -o mode=755 tmpfs /dev
for n in null zero full random urandom tty; do
    [[ -e "$keep/$n" ]] || continue
    touch "/dev/$n"
    mount --bind "$keep/$n" "/dev/$n"
done
for d in pts shm; do
    mkdir "/dev/$d"
    [[ ! -d "$keep/$d" ]] || mount --rbind "$keep/$d" "/dev/$d"
done
chmod 1777 /dev/shm
ln -s /proc/self/fd /dev/fd
for i in 0:stdin 1:stdout 2:stderr; do ln -s "/proc/self/fd/${i%%:*}" "/dev/${i#*:}"; done

: >"$RECEIVED"
/usr/bin/python3 - "$RECEIVED" <<'PY' &
import os, socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind("/dev/log")
os.chmod("/dev/log", 0o666)
open(sys.argv[1] + ".ready", "w").close()
with open(sys.argv[1], "ab", buffering=0) as f:
    while True:
        f.write(s.recv(65536).rstrip(b"\n") + b"\n")
PY
listener=$!
trap 'kill $listener 2>/dev/null || true; rm -f "$RECEIVED.ready"; umount -l "$keep"; rmdir "$keep"' EXIT
for _ in $(seq 600); do
    [[ -e "$RECEIVED.ready" ]] && break
    sleep 0.1
done
[[ -e "$RECEIVED.ready" ]] || { echo "private-syslog: the listener did not start" >&2; exit 1; }
set +e
"$@"
rc=$?
exit $rc
