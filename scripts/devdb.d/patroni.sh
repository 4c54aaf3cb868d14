# shellcheck shell=bash
# A Patroni cluster of three members on loopback with one etcd, taking the running devdb cluster
# over as its first member: devdb patroni (sourced by scripts/devdb).
#
#   DIR/patroni/etcd/          etcd's data and log; its ports in etcd-client.port, etcd-peer.port
#   DIR/patroni/mN.yml         member N's configuration (m1 runs DIR/data on DIR/port; m2 and m3
#                              get DIR/patroni/mN/ with data/, run/ and a port of their own)
#   DIR/patroni/mN.log         member N's Patroni log; mN.rest.port is its REST API's port
#   DIR/patroni/roles.ini      0600, the replication and rewind roles' passwords
#
# Patroni and etcd run as the server's user. `devdb stop` stops them all (members frozen by
# SIGSTOP too); `devdb patroni` starts a stopped cluster again, and its members choose the leader
# (so DIR/data may be a replica: `devdb start` refuses such a folder). The `admin` service of
# pg_service.conf reaches the first member, whatever its role; `app` and the data sources name
# the three members, and libpq takes the one that accepts writes.
#
# The store is etcd's v2 API (etcd --enable-v2, Patroni's `etcd:`): Patroni 3.0.x writes the
# leader key of its etcd3 store without checking who holds it, so a member whose Patroni was
# frozen past the TTL can take the leader key back from the promoted replica. Synchronous mode is
# strict: a commit is confirmed only once a second member has it (with no replica left, commits
# wait). Timings are small (TTL 10 s, loop 1 s) so that a failover takes seconds. No watchdog:
# with one, a Patroni stalled past the TTL (as the tests stall it on purpose) resets the whole
# machine; a production member uses `watchdog: mode: automatic` where the kernel offers one.
COMMANDS+=(patroni)
STOP_FIRST+=(stop_patroni)

# member_pid N: the process id of member N's Patroni, or nothing.
member_pid() {
    pgrep -f "patroni $PATRONI_DIR/m$1.yml" 2>/dev/null | head -n 1 || true
}

stop_patroni() {
    [[ -d "$PATRONI_DIR" ]] || return 0
    local n pid
    # A member stopped by SIGSTOP (the tests do) gets SIGCONT, or it would never see the TERM.
    for n in 1 2 3; do
        pid=$(member_pid "$n")
        if [[ -n "$pid" ]]; then
            kill -CONT "$pid" 2>/dev/null || true
            kill -TERM "$pid" 2>/dev/null || true
        fi
    done
    for n in 1 2 3; do
        for _ in $(seq 1 300); do
            [[ -z "$(member_pid "$n")" ]] && break
            sleep 0.1
        done
        pid=$(member_pid "$n")
        if [[ -n "$pid" ]]; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done
    # A member's server that outlived its Patroni (after a kill -9 of it, say) is stopped too;
    # the first member's is the cluster's own, which `stop` ends afterwards.
    for n in 2 3; do
        if [[ -f "$PATRONI_DIR/m$n/data/PG_VERSION" ]] &&
            as_server "$BINDIR/pg_ctl" status -D "$PATRONI_DIR/m$n/data" >/dev/null 2>&1; then
            kill -CONT "$(as_server head -n 1 "$PATRONI_DIR/m$n/data/postmaster.pid")" 2>/dev/null || true
            as_server "$BINDIR/pg_ctl" stop -D "$PATRONI_DIR/m$n/data" -m immediate -w -t 30 >/dev/null
        fi
    done
    if pid=$(owned_pid "$PATRONI_DIR/etcd.pid" "$PATRONI_DIR/etcd/data"); then
        kill -CONT "$pid" 2>/dev/null || true
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    rm -f "$PATRONI_DIR/etcd.pid"
    echo "devdb: stopped the Patroni cluster in $PATRONI_DIR" >&2
}

# The members' ports, in order: "PORT1,PORT2,PORT3".
patroni_ports() {
    local n ports=()
    for n in 1 2 3; do
        if [[ $n -eq 1 ]]; then ports+=("$(cat "$DIR/port")"); else ports+=("$(cat "$PATRONI_DIR/m$n/port")"); fi
    done
    local IFS=,
    echo "${ports[*]}"
}

# new_port FILE: a free port that no file of the cluster names yet, written to FILE. The members
# bind theirs only once they start: pick_port's own check cannot see the ports handed out before.
# The ports come from below the kernel's range for outgoing connections, which could take one
# meanwhile.
new_port() {
    local p low
    read -r low _ </proc/sys/net/ipv4/ip_local_port_range
    for _ in $(seq 1 100); do
        if ((low > 12000)); then p=$((10000 + RANDOM % (low - 10000))); else p=$(pick_port); fi
        if ! port_in_use "$p" &&
            ! cat "$DIR/port" "$PATRONI_DIR"/*.port "$PATRONI_DIR"/m?/port 2>/dev/null | grep -qx "$p"; then
            echo "$p" >"$1"
            return
        fi
    done
    die "found no free TCP port on 127.0.0.1"
}

# write_member_yml N: member N's configuration (mN.yml), with a new port for its REST API.
write_member_yml() {
    local n="$1" port data socket rest
    port=$(member_port "$n")
    socket=$(member_socket "$n")
    data="$PGDATA_DIR"
    [[ $n -eq 1 ]] || data="$PATRONI_DIR/m$n/data"
    new_port "$PATRONI_DIR/m$n.rest.port"
    rest=$(cat "$PATRONI_DIR/m$n.rest.port")
    cat >"$PATRONI_DIR/m$n.yml.tmp" <<YML
scope: $(cat "$PATRONI_DIR/scope")
name: m$n
log:
  level: INFO
restapi:
  listen: 127.0.0.1:$rest
  connect_address: 127.0.0.1:$rest
etcd:
  host: 127.0.0.1:$(cat "$PATRONI_DIR/etcd-client.port")
bootstrap:
  dcs:
    ttl: 10
    loop_wait: 1
    retry_timeout: 3
    maximum_lag_on_failover: 1048576
    synchronous_mode: true
    synchronous_mode_strict: true
    postgresql:
      use_pg_rewind: true
      use_slots: true
      parameters:
        max_connections: 200
        wal_level: replica
        wal_log_hints: 'on'
        hot_standby: 'on'
        max_wal_senders: 10
        max_replication_slots: 10
postgresql:
  listen: 127.0.0.1:$port
  connect_address: 127.0.0.1:$port
  data_dir: $data
  bin_dir: $BINDIR
  pgpass: $PATRONI_DIR/m$n.pgpass
  authentication:
    superuser:
      username: $ADMIN_USER
      password: '$(settings_value "$DIR/admin.ini" password)'
    replication:
      username: ostravel_repl
      password: '$(settings_value "$PATRONI_DIR/roles.ini" replication)'
    rewind:
      username: ostravel_rewind
      password: '$(settings_value "$PATRONI_DIR/roles.ini" rewind)'
  parameters:
    unix_socket_directories: '$socket'
    port: $port
watchdog:
  mode: 'off'
YML
    chmod 600 "$PATRONI_DIR/m$n.yml.tmp"
    give_to_server "$PATRONI_DIR/m$n.yml.tmp"
    mv -f "$PATRONI_DIR/m$n.yml.tmp" "$PATRONI_DIR/m$n.yml"
}

# start_member N: member N's Patroni, as the server's user, until its REST API answers. Another
# program may take a port before Patroni binds it: then the member gets new ports and starts again.
start_member() {
    local n="$1" pid=""
    for _ in 1 2 3 4 5; do
        write_member_yml "$n"
        touch "$PATRONI_DIR/m$n.log"
        chmod 600 "$PATRONI_DIR/m$n.log"
        as_server setsid -f /usr/bin/patroni "$PATRONI_DIR/m$n.yml" </dev/null >>"$PATRONI_DIR/m$n.log" 2>&1
        for _ in $(seq 1 300); do
            [[ "$(rest_code "$n" liveness)" == 200 ]] && return 0
            pid=$(member_pid "$n")
            [[ -n "$pid" ]] || break
            sleep 0.1
        done
        [[ -z "$pid" ]] || die "member m$n does not answer; see $PATRONI_DIR/m$n.log"
        echo "devdb: member m$n did not start (a port taken?); trying new ports" >&2
        [[ $n -eq 1 ]] || new_port "$PATRONI_DIR/m$n/port"
    done
    die "member m$n does not start; see $PATRONI_DIR/m$n.log"
}

# rest_code N PATH: the HTTP status of member N's REST API at PATH (000 when it does not answer).
rest_code() {
    curl -s -o /dev/null -m 2 -w '%{http_code}' "http://127.0.0.1:$(cat "$PATRONI_DIR/m$1.rest.port")/$2" || true
}

# member_socket N / member_port N: where member N's server listens.
member_socket() {
    if [[ $1 -eq 1 ]]; then echo "$SOCKET_DIR"; else echo "$PATRONI_DIR/m$1/run"; fi
}
member_port() {
    if [[ $1 -eq 1 ]]; then cat "$DIR/port"; else cat "$PATRONI_DIR/m$1/port"; fi
}

# start_etcd: etcd, as the server's user, on the ports of etcd-client.port and etcd-peer.port;
# false when it does not start (a port taken meanwhile, say).
start_etcd() {
    local client peer
    client=$(cat "$PATRONI_DIR/etcd-client.port")
    peer=$(cat "$PATRONI_DIR/etcd-peer.port")
    touch "$PATRONI_DIR/etcd/etcd.log"
    give_to_server "$PATRONI_DIR/etcd" "$PATRONI_DIR/etcd/etcd.log"
    as_server setsid -f etcd --name devdb --data-dir "$PATRONI_DIR/etcd/data" --enable-v2=true \
        --listen-client-urls "http://127.0.0.1:$client" --advertise-client-urls "http://127.0.0.1:$client" \
        --listen-peer-urls "http://127.0.0.1:$peer" --initial-advertise-peer-urls "http://127.0.0.1:$peer" \
        --initial-cluster "devdb=http://127.0.0.1:$peer" </dev/null >>"$PATRONI_DIR/etcd/etcd.log" 2>&1
    local i
    for i in $(seq 1 200); do
        # What devdb stop ends, once it runs.
        pgrep -f "etcd --name devdb --data-dir $PATRONI_DIR/etcd/data" | head -n 1 >"$PATRONI_DIR/etcd.pid" || true
        curl -s -m 1 "http://127.0.0.1:$client/health" | grep -q true && return 0
        ((i < 10)) || [[ -s "$PATRONI_DIR/etcd.pid" ]] || return 1 # it ended
        sleep 0.1
    done
    return 1
}

# Waits (at most 2 minutes) until a member leads and both others stream from it, one of them as
# its synchronous standby.
wait_for_members() {
    local n leader="" state=""
    for _ in $(seq 1 1200); do
        for n in 1 2 3; do
            [[ "$(rest_code "$n" primary)" == 200 ]] && leader=$n
        done
        if [[ -n "$leader" ]]; then
            state=$(admin_psql "postgres host=$(member_socket "$leader") port=$(member_port "$leader")" \
                -A -t -c "SELECT count(*) FILTER (WHERE state = 'streaming') || ' ' ||
                                 count(*) FILTER (WHERE sync_state = 'sync') FROM pg_stat_replication" \
                2>/dev/null || true)
            # Patroni names the synchronous standby in etcd a little after the server does.
            if [[ "$state" == "2 1" ]]; then
                for n in 1 2 3; do
                    [[ "$(rest_code "$n" sync)" == 200 ]] && return 0
                done
            fi
        fi
        sleep 0.1
    done
    tail -n 10 "$PATRONI_DIR"/m?.log >&2
    die "no member leads with two streaming replicas (leader: ${leader:-none}, streaming and sync: ${state:-none}); see $PATRONI_DIR/m?.log"
}

cmd_patroni() {
    take_lock
    if ! command -v patroni >/dev/null || ! command -v etcd >/dev/null; then
        die "Patroni and etcd are not installed (Debian: patroni, etcd-server)"
    fi
    if [[ -f "$PATRONI_DIR/m3.yml" ]]; then
        # Made before: whatever was stopped starts again (all of it after devdb stop, a member
        # that a test stopped), and the members choose their leader.
        if ! owned_pid "$PATRONI_DIR/etcd.pid" "$PATRONI_DIR/etcd/data" >/dev/null; then
            start_etcd || die "etcd does not start; see $PATRONI_DIR/etcd/etcd.log"
        fi
        local n
        for n in 1 2 3; do
            [[ -n "$(member_pid "$n")" ]] || start_member "$n"
        done
        wait_for_members
        write_client_files
        echo "devdb: Patroni cluster of three members runs in $PATRONI_DIR" >&2
        return 0
    fi
    server_running || die "no server runs in $DIR: start it first (devdb start)"
    [[ -f "$STANDBY_DIR/port" ]] && die "$DIR has a standby of devdb's own: use a fresh DIR"
    mkdir -p "$PATRONI_DIR/etcd"
    [[ -f "$PATRONI_DIR/scope" ]] || echo "ostravel-$(random_letters 6)" >"$PATRONI_DIR/scope"
    [[ -f "$PATRONI_DIR/roles.ini" ]] ||
        printf 'replication=%s\nrewind=%s\n' "$(random_letters 12)" "$(random_letters 12)" |
        write_private "$PATRONI_DIR/roles.ini"
    # The replication role, and the rewind role with what pg_rewind reads of the source server.
    # pg_rewind and Patroni's rewind connect to the database postgres, and devdb takes CONNECT on
    # it from PUBLIC (setup_app_role): the rewind role is given it back, or a former leader could
    # never rejoin.
    local repl rewind
    repl=$(settings_value "$PATRONI_DIR/roles.ini" replication | scram_verifier)
    rewind=$(settings_value "$PATRONI_DIR/roles.ini" rewind | scram_verifier)
    admin_psql postgres <<SQL
SELECT 'CREATE ROLE ostravel_repl' WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostravel_repl') \gexec
SELECT 'CREATE ROLE ostravel_rewind' WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostravel_rewind') \gexec
ALTER ROLE ostravel_repl LOGIN REPLICATION PASSWORD '$repl';
ALTER ROLE ostravel_rewind LOGIN PASSWORD '$rewind';
GRANT CONNECT ON DATABASE postgres TO ostravel_rewind;
GRANT EXECUTE ON FUNCTION pg_catalog.pg_ls_dir(text, boolean, boolean),
                          pg_catalog.pg_stat_file(text, boolean),
                          pg_catalog.pg_read_binary_file(text),
                          pg_catalog.pg_read_binary_file(text, bigint, bigint, boolean)
      TO ostravel_rewind;
SQL
    if ! grep -q '^host *replication' "$PGDATA_DIR/pg_hba.conf"; then
        as_server tee -a "$PGDATA_DIR/pg_hba.conf" >/dev/null <<CONF
host    replication   ostravel_repl   127.0.0.1/32  scram-sha-256
CONF
    fi
    as_server "$BINDIR/pg_ctl" stop -D "$PGDATA_DIR" -m fast -w -t 60 >/dev/null

    local tries
    for tries in 1 2 3 4 5; do
        new_port "$PATRONI_DIR/etcd-client.port"
        new_port "$PATRONI_DIR/etcd-peer.port"
        start_etcd && break
        [[ $tries -lt 5 ]] || die "etcd does not start; see $PATRONI_DIR/etcd/etcd.log"
        rm -rf "$PATRONI_DIR/etcd/data"
    done

    local n
    for n in 2 3; do
        mkdir -p "$PATRONI_DIR/m$n/run"
        [[ -f "$PATRONI_DIR/m$n/port" ]] || new_port "$PATRONI_DIR/m$n/port"
        give_to_server "$PATRONI_DIR/m$n" "$PATRONI_DIR/m$n/run"
    done
    give_to_server "$PATRONI_DIR"
    start_member 1
    for _ in $(seq 1 600); do
        [[ "$(rest_code 1 primary)" == 200 ]] && break
        sleep 0.1
    done
    if [[ "$(rest_code 1 primary)" != 200 ]]; then
        tail -n 30 "$PATRONI_DIR/m1.log" >&2
        die "the first member does not lead; see $PATRONI_DIR/m1.log"
    fi
    start_member 2
    start_member 3
    wait_for_members
    write_client_files
    echo "devdb: Patroni cluster of three members in $PATRONI_DIR on 127.0.0.1:$(patroni_ports)" >&2
}
