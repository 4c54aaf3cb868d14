#!/usr/bin/env bash
# patroni.sh DEVDB: `devdb patroni` on a cluster of the test's own makes three Patroni members,
# one leading with both others streaming from it (one as its synchronous standby); the
# application's service reaches the leader; `devdb stop` leaves no process of the cluster
# behind; `devdb patroni` starts the stopped cluster again, and `devdb start` refuses it.
set -euo pipefail
readonly DEVDB="$1"
PSQL=$(command -v psql || echo /usr/lib/postgresql/15/bin/psql)

FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}
expect_equal() { if [[ "$2" == "$3" ]]; then echo "ok: $1"; else fail "$1: expected [$2], got [$3]"; fi; }

DIR=$(mktemp -d /tmp/ostravel-pat.XXXXXX)
# Every process of the cluster names DIR on its command line (the members' configurations,
# etcd's data, the servers' data folders).
left_behind() { pgrep -a -f "$DIR/" || true; }
cleanup() {
    "$DEVDB" stop "$DIR" >/dev/null 2>&1 || true
    rm -rf "$DIR" "$DIR.log"
}
trap cleanup EXIT

devdb() {
    "$DEVDB" "$@" "$DIR" 2>>"$DIR.log" || {
        cat "$DIR.log" >&2
        fail "devdb $* failed"
        exit 1
    }
}
# sql SERVICE-OR-CONNINFO SQL: one value through the published files.
sql() {
    PGSERVICEFILE="$DIR/pg_service.conf" PGPASSFILE="$DIR/pgpass" PGCONNECT_TIMEOUT=30 "$PSQL" \
        -X -A -t -w -d "$1" -c "$2" 2>&1
}
patronictl_roles() {
    patronictl -c "$DIR/patroni/m1.yml" list -f json |
        python3 -c 'import json,sys; print(" ".join(sorted(m["Role"] for m in json.load(sys.stdin))))'
}

# check WHAT: one leader, a synchronous standby and a replica, both streaming from the leader,
# which the application's service (as the programs connect, to the three members) reaches.
check() {
    expect_equal "$1: the members' roles" "Leader Replica Sync Standby" "$(patronictl_roles)"
    local leader
    leader=$(sql "service=app" "select inet_server_port()")
    expect_equal "$1: the application reaches a server that takes writes" f \
        "$(sql "service=app" "select pg_is_in_recovery()")"
    expect_equal "$1: both others stream from it, one synchronously" "2 1" \
        "$(sql "service=admin host=127.0.0.1 port=$leader dbname=postgres" \
            "select count(*) filter (where state = 'streaming') || ' ' ||
                    count(*) filter (where sync_state = 'sync') from pg_stat_replication")"
}

devdb start
devdb patroni
check "after devdb patroni"
expect_equal "both data sources name the three members" 2 \
    "$(grep -c "^pqopt = host=127.0.0.1,127.0.0.1,127.0.0.1 port=$(cat "$DIR/port"),$(cat "$DIR/patroni/m2/port"),$(cat "$DIR/patroni/m3/port") " "$DIR/odbc.ini")"
expect_equal "Patroni and etcd run as the server's user" "" \
    "$(ps -o user= -p "$(pgrep -d, -f "$DIR/patroni/")" | sort -u | grep -vx "$(if [[ $(id -u) -eq 0 ]]; then echo postgres; else id -un; fi)")"
ports=$(cat "$DIR/port" "$DIR/patroni"/*.port "$DIR/patroni"/m?/port)
expect_equal "every port is another one" "$(wc -l <<<"$ports")" "$(sort -u <<<"$ports" | wc -l)"

devdb stop
expect_equal "nothing of the cluster runs after devdb stop" "" "$(left_behind)"
rc=0
out=$("$DEVDB" start "$DIR" 2>&1) || rc=$?
expect_equal "devdb start refuses a Patroni cluster" "1 1" "$rc $(grep -c 'devdb patroni' <<<"$out")"

devdb patroni
check "started again"
# A member frozen by SIGSTOP is stopped all the same.
kill -STOP "$(pgrep -f "patroni $DIR/patroni/m2.yml")"
devdb stop
expect_equal "nothing runs after devdb stop with a member frozen" "" "$(left_behind)"
[[ $FAILURES -eq 0 ]] || exit 1
