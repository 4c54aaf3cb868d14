#!/usr/bin/env bash
# files.sh DEVDB: every devdb command on a cluster of the test's own. `start` publishes
# pg_service.conf and a 0600 pgpass through which psql reaches the cluster as the administrator
# and as the application (after `standby` and `promote` too, and through the pooler); no command
# leaves a file in the temporary folder; `promote` and `stop` wait for the cluster's lock; a pid
# file left by a PgBouncer killed without its cleanup never leads devdb to signal another program
# that has its number by then.
set -euo pipefail
readonly DEVDB="$1"
PSQL=$(command -v psql || echo /usr/lib/postgresql/15/bin/psql)

FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}
expect_equal() { if [[ "$2" == "$3" ]]; then echo "ok: $1"; else fail "$1: expected [$2], got [$3]"; fi; }

DIR=$(mktemp -d /tmp/ostravel-files.XXXXXX)
# devdb's own temporary folder: whatever it leaves there is found at the end.
export TMPDIR
TMPDIR=$(mktemp -d /tmp/ostravel-files-tmp.XXXXXX)
BYSTANDER=""
cleanup() {
    "$DEVDB" stop "$DIR" >/dev/null 2>&1 || true
    [[ -z "$BYSTANDER" ]] || kill "$BYSTANDER" 2>/dev/null || true
    rm -rf "$DIR" "$TMPDIR" "$DIR.log"
}
trap cleanup EXIT

devdb() {
    "$DEVDB" "$@" "$DIR" 2>>"$DIR.log" || {
        cat "$DIR.log" >&2
        fail "devdb $* failed"
    }
}
# as SERVICE [CONNINFO...]: who psql is on the cluster through the published files.
as() {
    PGSERVICEFILE="$DIR/pg_service.conf" PGPASSFILE="$DIR/pgpass" PGCONNECT_TIMEOUT=30 "$PSQL" \
        -X -A -t -w -d "service=$*" \
        -c "select current_user, coalesce(host(inet_server_addr()) || '|' || inet_server_port(), 'socket'),
                   pg_is_in_recovery()" 2>&1
}

devdb start
expect_equal "pgpass is the owner's alone" 600 "$(stat -c %a "$DIR/pgpass")"
expect_equal "the administrator's service" "ostravel_admin|socket|f" "$(as admin)"
app_user=$(sed -n 's/^user=//p' "$DIR/connection.ini")
expect_equal "the application's service, as the programs connect" \
    "$app_user|127.0.0.1|$(cat "$DIR/port")|f" "$(as app)"
# The file holds both passwords and nothing else.
expect_equal "pgpass's lines" 2 "$(wc -l <"$DIR/pgpass")"
devdb status >/dev/null
devdb env >/dev/null

devdb standby
expect_equal "after standby the application's service reaches the primary" \
    "$app_user|127.0.0.1|$(cat "$DIR/port")|f" "$(as app)"
devdb pooler
expect_equal "the application's role through the pooler (which reaches the server over its socket)" "$app_user|socket|f" \
    "$(as app port="$(cat "$DIR/pooler/port")")"

# stale_pooler_pid: PgBouncer killed at once, its pid file now naming another program (a process
# that got the same number later).
sleep 600 &
BYSTANDER=$!
stale_pooler_pid() {
    kill -KILL "$(cat "$DIR/pooler/pgbouncer.pid")"
    while pgrep -f "pgbouncer.*$DIR/pooler" >/dev/null; do sleep 0.05; done
    echo "$BYSTANDER" >"$DIR/pooler/pgbouncer.pid"
}
stale_pooler_pid
devdb pooler
expect_equal "a pooler killed at once starts again" "$app_user|socket|f" \
    "$(as app port="$(cat "$DIR/pooler/port")")"
expect_equal "the program that has its old number got no signal" 0 "$(kill -0 "$BYSTANDER"; echo $?)"

# wait_for_lock COMMAND: the command, started while the test holds the cluster's lock, waits for
# it (its flock runs) and has changed nothing meanwhile (the application reaches the same server);
# it goes on once the lock is given back.
wait_for_lock() {
    local before pid waited=0
    before=$(as app)
    exec 8>"$DIR/.lock"
    flock 8
    "$DEVDB" "$1" "$DIR" 2>>"$DIR.log" 8>&- &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        if pgrep -P "$pid" -x flock >/dev/null; then
            waited=1
            break
        fi
        sleep 0.05
    done
    expect_equal "$1 waits for the lock" 1 "$waited"
    expect_equal "$1 has changed nothing while it waits" "$before" "$(as app)"
    exec 8>&-
    wait "$pid" || fail "devdb $1 failed: $(cat "$DIR.log")"
}
primary=$(cat "$DIR/port")
standby=$(cat "$DIR/standby/port")
expect_equal "before promote the application's service reaches the primary" \
    "$app_user|127.0.0.1|$primary|f" "$(as app)"
wait_for_lock promote
expect_equal "after promote the application's service reaches the new primary" \
    "$app_user|127.0.0.1|$standby|f" "$(as app)"
[[ -f "$DIR/fenced" ]] || fail "promote left no fence"
expect_equal "the old primary does not start again" 1 "$("$DEVDB" start "$DIR" 2>&1 | grep -c 'was promoted')"
stale_pooler_pid
wait_for_lock stop
as app >/dev/null && fail "a server still answers after stop"
expect_equal "stop signals no program that has a stale pid file's number" 0 \
    "$(kill -0 "$BYSTANDER"; echo $?)"

# A throwaway cluster in a second folder, started and stopped.
rm -rf "$DIR"
mkdir -m 700 "$DIR"
devdb start --throwaway
devdb stop

left=$(find "$TMPDIR" -mindepth 1)
expect_equal "nothing left in the temporary folder" "" "$left"
[[ $FAILURES -eq 0 ]] || exit 1
