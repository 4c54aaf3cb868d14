# shellcheck shell=bash
# A bare PostgreSQL cluster of a test's own (initdb and a server, no server side loaded), for the
# tests that need an empty cluster: an upgrade from an earlier version, a restore. Its superuser
# reaches it over the socket in a folder of the test's alone (trust there); 127.0.0.1 asks for
# a password (scram-sha-256), as a real server's network does. Durability is off: it is thrown
# away. Source it, then: start_own_cluster DIR; own_sql ...; the trap stops it.
PGBIN=/usr/lib/postgresql/15/bin
if [[ $(id -u) -eq 0 ]]; then
    as_server() { runuser -u postgres -- "$@"; }
    OWN_SUPERUSER=postgres
else
    as_server() { "$@"; }
    OWN_SUPERUSER=$(id -un)
fi
OWN_DIRS=()
stop_own_clusters() {
    local d
    for d in "${OWN_DIRS[@]}"; do
        as_server "$PGBIN/pg_ctl" -D "$d/data" -m immediate -w stop >/dev/null 2>&1 || true
    done
}

# start_own_cluster DIR: initdb in DIR/data and start it; sets OWN_DIR, OWN_PORT and exports
# libpq's PGHOST, PGPORT and PGUSER for the superuser (the server command reads them).
start_own_cluster() {
    OWN_DIR="$1"
    mkdir -p "$OWN_DIR/data" "$OWN_DIR/run"
    chmod 755 "$OWN_DIR"
    chmod 700 "$OWN_DIR/data" "$OWN_DIR/run"
    [[ $(id -u) -eq 0 ]] && chown postgres: "$OWN_DIR/data" "$OWN_DIR/run"
    as_server "$PGBIN/initdb" -D "$OWN_DIR/data" -E UTF8 --locale=C.UTF-8 -U "$OWN_SUPERUSER" \
        --auth-local=trust --auth-host=scram-sha-256 >"$OWN_DIR/initdb.log" 2>&1 || {
        echo "FAIL: initdb: $(cat "$OWN_DIR/initdb.log")" >&2
        exit 1
    }
    OWN_DIRS+=("$OWN_DIR")
    for _ in 1 2 3 4 5; do
        OWN_PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
        if as_server "$PGBIN/pg_ctl" -D "$OWN_DIR/data" -l "$OWN_DIR/data/server.log" -w -t 120 \
            -o "-k $OWN_DIR/run -p $OWN_PORT -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
            start >/dev/null 2>&1; then
            export PGHOST="$OWN_DIR/run" PGPORT="$OWN_PORT" PGUSER="$OWN_SUPERUSER"
            return 0
        fi
    done
    echo "FAIL: the test's own cluster does not start: $(tail -n 20 "$OWN_DIR/data/server.log")" >&2
    exit 1
}

# own_sql DB [psql arguments]: as the superuser, rows unaligned and "|"-separated.
own_sql() {
    local db="$1"
    shift
    PGDATABASE="$db" "$PGBIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 "$@"
}
