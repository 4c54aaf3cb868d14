#!/usr/bin/env bash
# cleanup.sh SOURCE_DIR: the benchmarks' exit trap (bench/lib.sh, under set -e as scripts/bench
# runs it) ends every process the bench started and removes its folders even when a step of it
# fails on the way (the X driver already gone), and the bench keeps its exit status.
set -euo pipefail
readonly SOURCE_DIR="$1"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

running() { [[ -r "/proc/$1/stat" && "$(cut -d' ' -f3 "/proc/$1/stat")" != Z ]]; }

# STATUS: the bench leaves with it, its X driver's process already ended.
for status in 0 3; do
    mkdir "$TMP/bench-tmp"
    rc=0
    ROOT="$SOURCE_DIR" STATUS=$status BENCH_DIR="$TMP/bench-tmp" PIDS="$TMP/pids" bash -c '
        set -euo pipefail
        source "$ROOT/bench/lib.sh"
        sleep 300 &
        gone=$!
        kill "$gone"
        wait "$gone" || true
        XD_PID=$gone
        sleep 300 &
        STARTED+=($!)
        echo "$!" >"$PIDS"
        BENCH_TMP=$BENCH_DIR
        trap bench_cleanup EXIT
        exit "$STATUS"' || rc=$?
    [[ $rc -eq $status ]] || fail "the bench left with $rc, not $status"
    pid=$(cat "$TMP/pids")
    # The signal is sent; the process may take a moment to end (a zombie has ended).
    for ((i = 0; i < 600; i++)); do
        running "$pid" || break
        sleep 0.1
    done
    if running "$pid"; then
        fail "exit status $status: a process the bench started still runs"
        kill "$pid"
    fi
    [[ ! -e "$TMP/bench-tmp" ]] || fail "exit status $status: the bench's folder is still there"
    rm -rf "$TMP/bench-tmp"
    [[ $FAILURES -gt 0 ]] || echo "ok: exit status $status, everything ended"
done
[[ $FAILURES -eq 0 ]] || exit 1
