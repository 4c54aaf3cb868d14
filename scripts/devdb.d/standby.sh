# shellcheck shell=bash
# A streaming standby of the cluster and the failover to it: devdb standby and promote (sourced
# by scripts/devdb).
COMMANDS+=(standby promote)
STOP_FIRST+=(stop_standby)

standby_running() {
    [[ -f "$STANDBY_DIR/data/PG_VERSION" ]] &&
        as_server "$BINDIR/pg_ctl" status -D "$STANDBY_DIR/data" >/dev/null 2>&1
}

stop_standby() {
    standby_running || return 0
    as_server "$BINDIR/pg_ctl" stop -D "$STANDBY_DIR/data" -m fast -w -t 60 >/dev/null
    echo "devdb: stopped the standby in $STANDBY_DIR" >&2
}

# A streaming standby of the running cluster, made once with pg_basebackup -R over the socket as
# the superuser (the standby reads its password from DIR/pgpass), started on another loopback
# port. Afterwards the data sources and the `app` service name both servers.
cmd_standby() {
    take_lock
    server_running || die "no server runs in $DIR: start it first (devdb start)"
    [[ ! -f "$DIR/fenced" ]] || die "$(cat "$DIR/fenced")"
    local sock="$STANDBY_DIR/run/.s.PGSQL.65535"
    [[ ${#sock} -lt 107 ]] ||
        die "the folder $DIR is too long for the standby's socket path; give a shorter DIR"
    if ! [[ -f "$STANDBY_DIR/data/PG_VERSION" ]]; then
        echo "devdb: making a standby of $DIR in $STANDBY_DIR" >&2
        rm -rf "$STANDBY_DIR"
        mkdir -p "$STANDBY_DIR/data" "$STANDBY_DIR/run"
        chmod 700 "$STANDBY_DIR/data"
        give_to_server "$STANDBY_DIR/data" "$STANDBY_DIR/run"
        # Replication connections match no "all" line of pg_hba.conf: they get lines of their own,
        # with the password too. The standby copies the file, so that a rewound old primary can
        # follow it later.
        if ! grep -q '^local *replication' "$PGDATA_DIR/pg_hba.conf"; then
            as_server tee -a "$PGDATA_DIR/pg_hba.conf" >/dev/null <<CONF
local   replication   all                 scram-sha-256
host    replication   all   127.0.0.1/32  scram-sha-256
CONF
            admin_psql postgres -c "SELECT pg_reload_conf()" >/dev/null
        fi
        if ! as_server env PGPASSFILE="$DIR/pgpass" "$BINDIR/pg_basebackup" \
            -D "$STANDBY_DIR/data" -R -X stream -c fast -h "$SOCKET_DIR" -p "$(cat "$DIR/port")" \
            -U "$ADMIN_USER" >"$STANDBY_DIR/basebackup.log" 2>&1; then
            cat "$STANDBY_DIR/basebackup.log" >&2
            rm -rf "$STANDBY_DIR"
            die "pg_basebackup failed"
        fi
    fi
    standby_running ||
        start_server "$STANDBY_DIR/data" "$STANDBY_DIR/port" "$STANDBY_DIR/server.log" \
            "$STANDBY_DIR/run"
    # Ready when the cluster sees it streaming.
    local tries streaming
    for tries in $(seq 1 120); do
        streaming=$(admin_psql postgres -A -t -c \
            "SELECT count(*) FROM pg_stat_replication WHERE state = 'streaming'")
        [[ "$streaming" != 0 ]] && break
        [[ $tries -eq 120 ]] && die "the standby does not stream; see $STANDBY_DIR/server.log"
        sleep 0.5
    done
    write_client_files
    echo "devdb: standby streaming in $STANDBY_DIR on 127.0.0.1:$(cat "$STANDBY_DIR/port")" >&2
}

# Failover by hand: fence the old primary (stopped at once if it still runs, and marked so that
# devdb never starts it again), then promote the standby. The data sources need no change: libpq
# skips the dead server and takes the one that accepts writes.
cmd_promote() {
    take_lock
    [[ -f "$STANDBY_DIR/data/PG_VERSION" ]] || die "no standby in $STANDBY_DIR (devdb standby)"
    standby_running || die "the standby in $STANDBY_DIR does not run"
    if server_running; then
        as_server "$BINDIR/pg_ctl" stop -D "$PGDATA_DIR" -m immediate -w -t 60 >/dev/null
        echo "devdb: stopped the old primary in $DIR (immediate mode)" >&2
    fi
    echo "the standby in $STANDBY_DIR was promoted: the old primary in $PGDATA_DIR must not" \
        "accept writes again (rewind it with pg_rewind into a standby of the new one, or remove" \
        "$DIR)" >"$DIR/fenced"
    as_server "$BINDIR/pg_ctl" promote -D "$STANDBY_DIR/data" -w -t 60 >/dev/null
    echo "devdb: promoted the standby in $STANDBY_DIR (127.0.0.1:$(cat "$STANDBY_DIR/port"))" >&2
}
