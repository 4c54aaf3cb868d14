# shellcheck shell=bash
# Two fronts in front of the Patroni cluster: devdb front (sourced by scripts/devdb).
#
#   DIR/front/N/        front N (1, 2): HAProxy (haproxy.cfg, haproxy.pid, haproxy.port) leading
#                       to the member whose REST API answers 200 on /primary, and PgBouncer in
#                       front of it (pgbouncer.ini, port, its log), as pooler.sh sets it up
#   DIR/front/odbc.ini  the data source listing both PgBouncers (the second taken when the first
#                       does not answer), and varzelia_admin straight to the members
#   DIR/front/haproxy.ini  the data source through front 1's HAProxy alone (no pooler)
#
# HAProxy asks every member's Patroni (GET /primary) twice a second and takes a member out after
# two failed checks, ending the sessions it carried (on-marked-down shutdown-sessions), so that no
# session stays on a former leader. PgBouncer tries a failed server login again after 1 s
# (server_login_retry; its default of 15 s makes the failover window as long).
COMMANDS+=(front)
STOP_FIRST+=(stop_front)

haproxy_running() {
    owned_pid "$1/haproxy.pid" "$1/haproxy.cfg" >/dev/null
}

stop_front() {
    [[ -d "$FRONT_DIR" ]] || return 0
    local n f pid
    for n in 1 2; do
        f="$FRONT_DIR/$n"
        stop_pgbouncer "$f"
        if pid=$(owned_pid "$f/haproxy.pid" "$f/haproxy.cfg"); then
            kill "$pid"
            for _ in $(seq 1 100); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
        fi
    done
    echo "devdb: stopped the fronts in $FRONT_DIR" >&2
}

# haproxy_cfg FOLDER PORT: HAProxy on 127.0.0.1:PORT leading to the Patroni leader.
haproxy_cfg() {
    local n ports
    IFS=, read -r -a ports < <(patroni_ports)
    cat <<CFG
global
    maxconn 4000
    pidfile $1/haproxy.pid

defaults
    mode tcp
    timeout connect 2s
    # Longer than PgBouncer keeps an idle server connection (server_idle_timeout, 600 s).
    timeout client 1h
    timeout server 1h
    timeout check 1s

listen ostravel
    bind 127.0.0.1:$2
    option httpchk GET /primary
    http-check expect status 200
    default-server inter 500ms fastinter 250ms downinter 500ms fall 2 rise 1 on-marked-down shutdown-sessions
CFG
    for n in 1 2 3; do
        echo "    server m$n 127.0.0.1:${ports[n - 1]} check port $(cat "$PATRONI_DIR/m$n.rest.port")"
    done
}

# start_haproxy FOLDER: HAProxy on a free port (FOLDER/haproxy.port), the one it had before
# when that is free.
start_haproxy() {
    local f="$1" port tries
    haproxy_running "$f" && return 0
    command -v haproxy >/dev/null || die "HAProxy is not installed (Debian: haproxy)"
    for tries in 1 2 3 4 5; do
        port=""
        [[ -f "$f/haproxy.port" ]] && port=$(cat "$f/haproxy.port")
        if [[ -z "$port" ]] || port_in_use "$port"; then
            port=$(pick_port)
        fi
        haproxy_cfg "$f" "$port" >"$f/haproxy.cfg"
        give_to_server "$f/haproxy.cfg"
        echo "$port" >"$f/haproxy.port"
        if as_server haproxy -D -q -f "$f/haproxy.cfg" >>"$f/haproxy.log" 2>&1 &&
            for _ in $(seq 1 100); do
                port_in_use "$port" && break
                sleep 0.1
            done && port_in_use "$port"; then
            return 0
        fi
        rm -f "$f/haproxy.port"
        [[ $tries -eq 5 ]] && die "HAProxy does not start in $f; see $f/haproxy.log"
    done
}

# front_answers PORT: whether a registration's connection through 127.0.0.1:PORT reaches a
# server that takes writes.
front_answers() {
    [[ "$(PGPASSFILE="$DIR/pgpass" PGCONNECT_TIMEOUT=3 "$BINDIR/psql" -X -A -t \
        -d "host=127.0.0.1 port=$1 user=$APP_USER dbname=$DATABASE" \
        -c "SHOW transaction_read_only" 2>/dev/null)" == off ]]
}

cmd_front() {
    take_lock
    [[ -f "$PATRONI_DIR/m3.rest.port" && -n "$(member_pid 1)$(member_pid 2)$(member_pid 3)" ]] ||
        die "no Patroni cluster runs in $DIR: start it first (devdb patroni)"
    local n f
    for n in 1 2; do
        f="$FRONT_DIR/$n"
        mkdir -p "$f"
        give_to_server "$f"
        start_haproxy "$f"
        # A PgBouncer left leading to another port (HAProxy started again elsewhere) starts anew.
        grep -qs "port=$(cat "$f/haproxy.port") " "$f/pgbouncer.ini" || stop_pgbouncer "$f"
        pgbouncer_userlist "$f"
        start_pgbouncer "$f" "host=127.0.0.1 port=$(cat "$f/haproxy.port")" "server_login_retry = 1"
    done
    # HAProxy counts every member up until its checks say otherwise: the fronts are ready when
    # each leads to the leader.
    for n in 1 2; do
        for _ in $(seq 1 300); do
            front_answers "$(cat "$FRONT_DIR/$n/haproxy.port")" && front_answers "$(cat "$FRONT_DIR/$n/port")" &&
                break
            sleep 0.1
        done
        front_answers "$(cat "$FRONT_DIR/$n/port")" || die "front $n does not lead to the leader"
    done
    pooled_odbc_ini "$FRONT_DIR/odbc.ini" "Ostravel development database (devdb) through two fronts" \
        "pqopt = host=127.0.0.1,127.0.0.1 port=$(cat "$FRONT_DIR/1/port"),$(cat "$FRONT_DIR/2/port") connect_timeout=5"
    POOLER_SERVER_SIDE_PREPARE=1 pooled_odbc_ini "$FRONT_DIR/haproxy.ini" \
        "Ostravel development database (devdb) through HAProxy" \
        "$(printf 'Servername = 127.0.0.1\nPort = %s' "$(cat "$FRONT_DIR/1/haproxy.port")")"
    echo "devdb: fronts on 127.0.0.1:$(cat "$FRONT_DIR/1/port") and 127.0.0.1:$(cat "$FRONT_DIR/2/port") in front of the Patroni cluster (ODBCINI=$FRONT_DIR/odbc.ini)" >&2
}
