# shellcheck shell=bash
# PgBouncer in front of the cluster: devdb pooler (sourced by scripts/devdb).
COMMANDS+=(pooler)
STOP_FIRST+=(stop_pooler)

pooler_running() {
    [[ -f "$POOLER_DIR/pgbouncer.pid" ]] && kill -0 "$(cat "$POOLER_DIR/pgbouncer.pid")" 2>/dev/null
}

stop_pooler() {
    pooler_running || return 0
    local pid
    pid=$(cat "$POOLER_DIR/pgbouncer.pid")
    kill "$pid"
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "devdb: stopped the pooler in $POOLER_DIR" >&2
}

# PgBouncer in front of the cluster, in transaction pooling: many workstations share a few server
# connections. Clients log in with SCRAM against the application role's verifier, copied from the
# server into the pooler's auth_file (no password in the clear on disk); PgBouncer then logs in to
# the server with the client's own SCRAM proof. DIR/pooler/odbc.ini holds the data source through
# the pooler (and varzelia_admin, direct). POOLER_POOL_SIZE: server connections (default 20);
# POOLER_QUERY_TIMEOUT: seconds after which the pooler ends a query (default 30).
cmd_pooler() {
    take_lock
    server_running || die "no server runs in $DIR: start it first (devdb start)"
    local pgbouncer
    pgbouncer=$(command -v pgbouncer || echo /usr/sbin/pgbouncer)
    [[ -x "$pgbouncer" ]] || die "PgBouncer is not installed (Debian: pgbouncer)"
    mkdir -p "$POOLER_DIR"
    local verifier
    verifier=$(admin_psql postgres -A -t -c \
        "SELECT rolpassword FROM pg_authid WHERE rolname = '$APP_USER'")
    [[ "$verifier" == SCRAM-SHA-256* ]] || die "the role $APP_USER has no SCRAM verifier"
    printf '"%s" "%s"\n' "$APP_USER" "$verifier" | write_private "$POOLER_DIR/userlist.txt"
    if ! pooler_running; then
        local port tries
        for tries in 1 2 3 4 5; do
            port=$(pick_port)
            cat >"$POOLER_DIR/pgbouncer.ini" <<INI
[databases]
$DATABASE = host=$SOCKET_DIR port=$(cat "$DIR/port") dbname=$DATABASE

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $POOLER_DIR/userlist.txt
pool_mode = transaction
; A server connection is handed from client to client: whatever one client's SET left on it
; (default_transaction_read_only, a time limit) is reset before the next client gets it.
; (POOLER_RESET_ALWAYS=0 turns that off, to measure what it costs.)
server_reset_query = DISCARD ALL
server_reset_query_always = ${POOLER_RESET_ALWAYS:-1}
; A client idle inside a transaction holds its keys against everyone else's registrations.
idle_transaction_timeout = 10
default_pool_size = ${POOLER_POOL_SIZE:-20}
; The statement limit the logins cannot lift (a role setting each login may reset for itself):
; the pooler ends a query after it, and the programs resolve what became of the call.
query_timeout = ${POOLER_QUERY_TIMEOUT:-30}
max_client_conn = 2000
logfile = $POOLER_DIR/pgbouncer.log
pidfile = $POOLER_DIR/pgbouncer.pid
INI
            touch "$POOLER_DIR/pgbouncer.log"
            give_to_server "$POOLER_DIR" "$POOLER_DIR/pgbouncer.ini" "$POOLER_DIR/userlist.txt" \
                "$POOLER_DIR/pgbouncer.log"
            echo "$port" >"$POOLER_DIR/port"
            if as_server "$pgbouncer" -d -q "$POOLER_DIR/pgbouncer.ini" &&
                for _ in $(seq 1 100); do
                    port_in_use "$port" && break
                    sleep 0.1
                done && port_in_use "$port"; then
                break
            fi
            stop_pooler
            if [[ $tries -eq 5 ]]; then
                tail -n 20 "$POOLER_DIR/pgbouncer.log" >&2
                die "the pooler does not start"
            fi
        done
    else
        # A new verifier (devdb start sets the password anew) is read again.
        kill -HUP "$(cat "$POOLER_DIR/pgbouncer.pid")"
    fi
    local driver
    driver=$(find_odbc_driver)
    cat >"$POOLER_DIR/odbc.ini.tmp" <<INI
[varzelia_odbc_dbgrad]
Description = Ostravel development database (devdb) through PgBouncer
Driver = $driver
Servername = 127.0.0.1
Port = $(cat "$POOLER_DIR/port")
Database = $DATABASE
UseServerSidePrepare = ${POOLER_SERVER_SIDE_PREPARE:-0}

[varzelia_admin]
Description = Ostravel development database (devdb)
Driver = $driver
$(server_keys)
Database = $DATABASE
INI
    chmod 644 "$POOLER_DIR/odbc.ini.tmp"
    mv -f "$POOLER_DIR/odbc.ini.tmp" "$POOLER_DIR/odbc.ini"
    echo "devdb: pooler on 127.0.0.1:$(cat "$POOLER_DIR/port") in front of $DIR (ODBCINI=$POOLER_DIR/odbc.ini)" >&2
}
