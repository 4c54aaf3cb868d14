# shellcheck shell=bash
# PgBouncer in front of the cluster: devdb pooler (sourced by scripts/devdb). The PgBouncer
# helpers here serve the fronts too (front.sh).
COMMANDS+=(pooler)
STOP_FIRST+=(stop_pooler)

# pgbouncer_running FOLDER: whether the PgBouncer of FOLDER (its pgbouncer.pid) runs.
pgbouncer_running() {
    owned_pid "$1/pgbouncer.pid" "$1/pgbouncer.ini" >/dev/null
}

# stop_pgbouncer FOLDER: ends it and waits (at most 10 s) until it is gone.
stop_pgbouncer() {
    local pid
    pid=$(owned_pid "$1/pgbouncer.pid" "$1/pgbouncer.ini") || return 0
    kill "$pid"
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
}

stop_pooler() {
    pooler_running || return 0
    stop_pgbouncer "$POOLER_DIR"
    echo "devdb: stopped the pooler in $POOLER_DIR" >&2
}

pooler_running() { pgbouncer_running "$POOLER_DIR"; }

# pgbouncer_userlist FOLDER: FOLDER/userlist.txt with the application role's SCRAM verifier,
# copied from the server (never the password).
pgbouncer_userlist() {
    local verifier
    verifier=$(admin_psql postgres -A -t -c \
        "SELECT rolpassword FROM pg_authid WHERE rolname = '$APP_USER'")
    [[ "$verifier" == SCRAM-SHA-256* ]] || die "the role $APP_USER has no SCRAM verifier"
    printf '"%s" "%s"\n' "$APP_USER" "$verifier" | write_private "$1/userlist.txt"
}

# start_pgbouncer FOLDER TARGET [LINE...]: PgBouncer in transaction pooling on a free port of
# 127.0.0.1 (FOLDER/port, the one it had before when that is free), leading to TARGET ("host=... port=..."), with more [pgbouncer] LINEs;
# when it already runs, it reads its auth_file again (devdb start sets a new verifier).
# POOLER_POOL_SIZE: server connections (default 20); POOLER_QUERY_TIMEOUT: seconds after which
# it ends a query (default 30); POOLER_LOGIN_TIMEOUT: seconds after which it closes a client that
# has not logged in (default 15).
# Its clients at most, and the open files that takes: one per client, one per server connection
# (the pool of each login, several logins: at most 4 here), and its log, listening socket, pid
# file and resolver. As root its processes start from runuser, whose soft limit is 1024.
readonly POOLER_MAX_CLIENTS=2000
POOLER_NOFILE=$((POOLER_MAX_CLIENTS + 4 * ${POOLER_POOL_SIZE:-20} + 64))
start_pgbouncer() {
    local folder="$1" target="$2"
    shift 2
    local hard
    hard=$(as_server bash -c 'ulimit -Hn')
    [[ "$hard" == unlimited || "$hard" -ge "$POOLER_NOFILE" ]] ||
        die "PgBouncer needs $POOLER_NOFILE open files for max_client_conn = $POOLER_MAX_CLIENTS; the hard limit is $hard (raise it in /etc/security/limits.conf)"
    local running
    if running=$(owned_pid "$folder/pgbouncer.pid" "$folder/pgbouncer.ini"); then
        kill -HUP "$running"
        return 0
    fi
    # PgBouncer refuses to start while its pid file names a running process, whichever it is.
    rm -f "$folder/pgbouncer.pid"
    local pgbouncer
    pgbouncer=$(command -v pgbouncer || echo /usr/sbin/pgbouncer)
    [[ -x "$pgbouncer" ]] || die "PgBouncer is not installed (Debian: pgbouncer)"
    local port tries extra
    extra=$(printf '%s\n' "$@")
    for tries in 1 2 3 4 5; do
        port=""
        [[ -f "$folder/port" ]] && port=$(cat "$folder/port")
        if [[ -z "$port" ]] || port_in_use "$port"; then
            port=$(pick_port)
        fi
        cat >"$folder/pgbouncer.ini" <<INI
[databases]
$DATABASE = $target dbname=$DATABASE

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $folder/userlist.txt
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
; Every client and every server connection is an open file: the limit it starts with
; (POOLER_NOFILE) covers them all. A client that connects and sends nothing is closed after
; client_login_timeout.
max_client_conn = $POOLER_MAX_CLIENTS
client_login_timeout = ${POOLER_LOGIN_TIMEOUT:-15}
logfile = $folder/pgbouncer.log
pidfile = $folder/pgbouncer.pid
$extra
INI
        touch "$folder/pgbouncer.log"
        give_to_server "$folder" "$folder/pgbouncer.ini" "$folder/userlist.txt" "$folder/pgbouncer.log"
        echo "$port" >"$folder/port"
        if as_server bash -c 'ulimit -n "$0" && exec "$@"' "$POOLER_NOFILE" \
            "$pgbouncer" -d -q "$folder/pgbouncer.ini" &&
            for _ in $(seq 1 100); do
                port_in_use "$port" && break
                sleep 0.1
            done && port_in_use "$port"; then
            return 0
        fi
        stop_pgbouncer "$folder"
        rm -f "$folder/port"
        if [[ $tries -eq 5 ]]; then
            tail -n 20 "$folder/pgbouncer.log" >&2
            die "PgBouncer does not start in $folder"
        fi
    done
}

# pooled_odbc_ini FILE DESCRIPTION KEYS: FILE with the data source through a pooler (its
# server KEYS, each call in one exchange) and varzelia_admin, straight to the servers.
pooled_odbc_ini() {
    local driver
    driver=$(find_odbc_driver)
    cat >"$1.tmp" <<INI
[varzelia_odbc_dbgrad]
Description = $2
Driver = $driver
$3
Database = $DATABASE
UseServerSidePrepare = ${POOLER_SERVER_SIDE_PREPARE:-1}

[varzelia_admin]
Description = Ostravel development database (devdb)
Driver = $driver
$(server_keys)
Database = $DATABASE
INI
    chmod 644 "$1.tmp"
    mv -f "$1.tmp" "$1"
}

# PgBouncer in front of the cluster, in transaction pooling: many workstations share a few server
# connections. Clients log in with SCRAM against the application role's verifier, copied from the
# server into the pooler's auth_file (no password in the clear on disk); PgBouncer then logs in to
# the server with the client's own SCRAM proof. DIR/pooler/odbc.ini holds the data source through
# the pooler (and varzelia_admin, direct). POOLER_TARGET ("host=... port=...") leads it
# elsewhere: to the cluster across a slow link, as a pooler at a site far from it (bench/).
cmd_pooler() {
    take_lock
    server_running || die "no server runs in $DIR: start it first (devdb start)"
    mkdir -p "$POOLER_DIR"
    pgbouncer_userlist "$POOLER_DIR"
    start_pgbouncer "$POOLER_DIR" "${POOLER_TARGET:-host=$SOCKET_DIR port=$(cat "$DIR/port")}"
    pooled_odbc_ini "$POOLER_DIR/odbc.ini" "Ostravel development database (devdb) through PgBouncer" \
        "$(printf 'Servername = 127.0.0.1\nPort = %s' "$(cat "$POOLER_DIR/port")")"
    echo "devdb: pooler on 127.0.0.1:$(cat "$POOLER_DIR/port") in front of $DIR (ODBCINI=$POOLER_DIR/odbc.ini)" >&2
}
