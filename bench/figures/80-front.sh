# shellcheck shell=bash
# The fronts of a Patroni cluster (devdb patroni and devdb front, on a cluster of the figure's
# own with max_connections = 100): 200 workstations registering for 10 s (bench_clients register
# ours) through PgBouncer in front of HAProxy and through HAProxy alone, against the data source
# listing the three members; the refusals and the server connections they take. Then the
# failover window through the fronts (8 registration_worker processes, the longest gap between
# two stored registrations) for a switchover and a kill -9 of the leader's postmaster, with
# PgBouncer's server_login_retry 1 against its default 15. Then a site's pooler: the round trips
# of one registration across a slow link (bench/delay_proxy.py, 0 and 25 ms each way) through a
# PgBouncer on the workstations' side of it (with its DISCARD ALL after every transaction, and
# without; and in front of the cluster's first front), against the workstation straight across
# it.
FIGURES+=(front)

FB_DIR="" FB_SITE="" FB_PROXIES=()

front_bench_cleanup() {
    set +e
    [[ ${#FB_PROXIES[@]} -eq 0 ]] || kill "${FB_PROXIES[@]}" 2>/dev/null
    FB_PROXIES=()
    local d
    for d in "$FB_DIR" "$FB_SITE"; do
        [[ -n "$d" ]] || continue
        "$ROOT/scripts/devdb" stop "$d" >/dev/null 2>&1
        rm -rf "$d"
    done
    FB_DIR="" FB_SITE=""
    set -e
}

front_bench_exit() {
    local rc=$?
    set +e
    front_bench_cleanup
    bench_cleanup "$rc"
}

fb_patronictl() { patronictl -c "$FB_DIR/patroni/m1.yml" "$@"; }

# fb_leader: the member (1, 2, 3) whose Patroni answers 200 on /primary, or nothing.
fb_leader() {
    local n
    for n in 1 2 3; do
        if [[ "$(curl -s -o /dev/null -m 2 -w '%{http_code}' \
            "http://127.0.0.1:$(cat "$FB_DIR/patroni/m$n.rest.port")/primary")" == 200 ]]; then
            echo "$n"
            return
        fi
    done
}

# fb_sql SQL: SQL as the superuser on the leader's socket.
fb_sql() {
    local n home
    n=$(fb_leader)
    [[ -n "$n" ]] || bench_die "the Patroni cluster has no leader"
    home="$FB_DIR"
    [[ $n -eq 1 ]] || home="$FB_DIR/patroni/m$n"
    PGSERVICEFILE="$FB_DIR/pg_service.conf" PGPASSFILE="$FB_DIR/pgpass" \
        psql -X -q -At -v ON_ERROR_STOP=1 -d "service=admin host=$home/run port=$(cat "$home/port")" -c "$1"
}

# fb_settled: waits until a leader runs with a synchronous standby and one more replica.
fb_settled() {
    local i
    for ((i = 0; i < 600; i++)); do
        if fb_patronictl list -f json 2>/dev/null | /usr/bin/python3 -c '
import json, sys
m = [x for x in json.load(sys.stdin) if x["State"] in ("running", "streaming")]
roles = sorted(x["Role"] for x in m)
sys.exit(roles != ["Leader", "Replica", "Sync Standby"])'; then
            return 0
        fi
        sleep 0.2
    done
    bench_die "the Patroni cluster does not settle: $(fb_patronictl list 2>&1)"
}

front_bench_setup() {
    FB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/bench-fr.XXXXXX")
    chmod 711 "$FB_DIR"
    trap front_bench_exit EXIT
    local log="$BENCH_TMP/devdb.log"
    { "$ROOT/scripts/devdb" start "$FB_DIR" 2>>"$log" && "$ROOT/scripts/devdb" patroni "$FB_DIR" 2>>"$log"; } ||
        bench_die "the Patroni cluster does not start: $(tail -n 5 "$log")"
    { fb_patronictl edit-config --force -p max_connections=100 >>"$log" 2>&1 &&
        fb_patronictl restart --force "$(cat "$FB_DIR/patroni/scope")" >>"$log" 2>&1; } ||
        bench_die "max_connections = 100 not set: $(tail -n 5 "$log")"
    fb_settled
    [[ "$(fb_sql "SHOW max_connections")" == 100 ]] || bench_die "max_connections is not 100"
    "$ROOT/scripts/devdb" front "$FB_DIR" 2>>"$log" || bench_die "the fronts do not start: $(tail -n 5 "$log")"
    fb_sql "INSERT INTO ostravel.cela (numcela, capacidade, ehespecial, rgresponsavel, numlocaliz)
            VALUES (900, 1000000, 'N', '4815162', 1)" >/dev/null
    cmake --build "$BUILD" --target registration_worker >/dev/null
}

# fb_rate INI TAG: 200 workstations for 10 s (2 with --quick) through the data source INI;
# RATE, REFUSED and CONNECTIONS (the most sessions of the application's role on the leader).
fb_rate() {
    local ini="$1" tag="$2" seconds stored sampler
    seconds=$(rounds 10 2)
    FB_RUN=$((${FB_RUN:-0} + 1))
    : >"$BENCH_TMP/fb-connections"
    (
        while :; do
            fb_sql "SELECT count(*) FROM pg_stat_activity WHERE usename = '$APP_USER'" \
                >>"$BENCH_TMP/fb-connections" 2>/dev/null || true
            sleep 0.5
        done
    ) &
    sampler=$!
    ODBCINI="$ini" ODBCSYSINI="$FB_DIR" OSTRAVEL_CONFIG="$FB_DIR/connection.ini" \
        register_clients 200 ours "$seconds" "$((300000000 + FB_RUN * 20000000))" "$tag"
    kill "$sampler" 2>/dev/null || true
    wait "$sampler" 2>/dev/null || true
    stored=$(fb_sql "SELECT count(*) FROM ostravel.localizacao WHERE nome = '$tag'")
    [[ "$stored" -eq "$TOTAL" ]] || bench_die "$tag: $TOTAL registrations reported, $stored stored"
    RATE=$(awk -v t="$TOTAL" -v s="$seconds" 'BEGIN {printf "%.1f", t / s}')
    REFUSED=$FAILED
    CONNECTIONS=$(sort -n "$BENCH_TMP/fb-connections" | tail -n 1)
}

# fb_window RETRY EVENT: 8 workstations through the fronts with PgBouncer's server_login_retry
# RETRY; EVENT (switchover, kill) once they register; WINDOW = the longest gap in seconds between
# two registrations stored, from the event on.
fb_window() {
    local retry="$1" event="$2" n k pids=() leader sync stop="$BENCH_TMP/fb-stop" t0
    for n in 1 2; do
        sed -i "s/^server_login_retry = .*/server_login_retry = $retry/" "$FB_DIR/front/$n/pgbouncer.ini"
        kill -HUP "$(cat "$FB_DIR/front/$n/pgbouncer.pid")"
    done
    rm -f "$stop"
    FB_WINDOW_KEY=$((${FB_WINDOW_KEY:-0} + 10))
    for ((k = 1; k <= 8; k++)); do
        # shellcheck disable=SC2016 # the inner shell's clock
        ODBCINI="$FB_DIR/front/odbc.ini" ODBCSYSINI="$FB_DIR" OSTRAVEL_CONFIG="$FB_DIR/connection.ini" \
            "$BUILD/tests/cluster/registration_worker" "$(((FB_WINDOW_KEY + k) * 100))" 900 "$stop" 20 \
            </dev/null 2>>"$BENCH_TMP/fb-worker.log" | while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done \
            >"$BENCH_TMP/fb-worker.$k" &
        pids+=($!)
    done
    sleep 3
    t0=$EPOCHREALTIME
    leader=$(fb_leader)
    if [[ $event == switchover ]]; then
        sync=$(fb_patronictl list -f json | /usr/bin/python3 -c '
import json, sys
print([x["Member"] for x in json.load(sys.stdin) if x["Role"] == "Sync Standby"][0])')
        fb_patronictl switchover --leader "m$leader" --candidate "$sync" --force >/dev/null 2>&1 ||
            bench_die "the switchover failed"
    else
        local data="$FB_DIR/data"
        [[ $leader -eq 1 ]] || data="$FB_DIR/patroni/m$leader/data"
        kill -KILL "$(head -n 1 "$data/postmaster.pid")"
    fi
    fb_settled
    sleep 2
    touch "$stop"
    wait "${pids[@]}"
    WINDOW=$(cat "$BENCH_TMP"/fb-worker.* | awk -v t0="$t0" '$2 == "stored" {print $1}' | sort -g |
        awk -v t0="$t0" '{ if (prev != "" && $1 > t0 - 1 && $1 - prev > gap) gap = $1 - prev; prev = $1 }
                         END { printf "%.1f", gap }')
}

# fb_call DIR INI DELAY_MS BASE: the median ms of one registration (bench_clients call ours,
# locations from BASE on) through INI, with the settings of the devdb folder DIR, with the links
# delaying DELAY_MS each way.
fb_call() {
    echo "$3" >"$FB_SITE/delay"
    kill -HUP "${FB_PROXIES[@]}"
    sleep 0.2
    ODBCINI="$2" ODBCSYSINI="$1" OSTRAVEL_CONFIG="$1/connection.ini" \
        "$CLIENTS" call ours "$(rounds 9 5)" "$4" 2>>"$BENCH_TMP/fb-call.log" ||
        bench_die "a registration across the link failed: $(tail -n 3 "$BENCH_TMP/fb-call.log")"
}

# fb_link PORT_FILE TARGET_PORT: a slow link to 127.0.0.1:TARGET_PORT, its port in PORT_FILE.
fb_link() {
    /usr/bin/python3 "$ROOT/bench/delay_proxy.py" "$1" "$2" "$FB_SITE/delay" 2>>"$BENCH_TMP/proxy.log" &
    FB_PROXIES+=($!)
    local i
    for ((i = 0; i < 100; i++)); do
        [[ -s "$1" ]] && return 0
        sleep 0.1
    done
    bench_die "the slow link does not start: $(cat "$BENCH_TMP/proxy.log")"
}

# fb_trips DIR INI BASE: the round trips of one registration through INI (from the time's growth
# between 0 and 25 ms each way); TRIPS_MS, its time at 25 ms.
fb_trips() {
    local t0
    t0=$(fb_call "$1" "$2" 0 "$3")
    TRIPS_MS=$(fb_call "$1" "$2" 25 "$(($3 + 500))")
    TRIPS=$(awk -v a="$TRIPS_MS" -v b="$t0" 'BEGIN {printf "%.1f", (a - b) / 50}')
}

# The round trips of one registration across the link: through the site's pooler (POOLED, with
# the reset after every transaction, and UNRESET without) and straight across (STRAIGHT), to a
# server of its own; and through a site's pooler in front of the Patroni cluster's first front
# (CHAINED).
fb_site_round_trips() {
    FB_SITE=$(mktemp -d "${TMPDIR:-/tmp}/bench-site.XXXXXX")
    chmod 711 "$FB_SITE"
    "$ROOT/scripts/devdb" start "$FB_SITE" 2>>"$BENCH_TMP/devdb.log" ||
        bench_die "the centre's cluster does not start: $(tail -n 5 "$BENCH_TMP/devdb.log")"
    echo 0 >"$FB_SITE/delay"
    fb_link "$FB_SITE/link.port" "$(cat "$FB_SITE/port")"
    fb_link "$FB_SITE/chain.port" "$(cat "$FB_DIR/front/1/port")"
    sed "s/^Port = .*/Port = $(cat "$FB_SITE/link.port")/" "$FB_SITE/odbc.ini" >"$FB_SITE/odbc-link.ini"
    POOLER_TARGET="host=127.0.0.1 port=$(cat "$FB_SITE/link.port")" "$ROOT/scripts/devdb" pooler "$FB_SITE" \
        2>>"$BENCH_TMP/devdb.log" || bench_die "the site's pooler does not start"
    POOLER_TARGET="host=127.0.0.1 port=$(cat "$FB_SITE/chain.port")" "$ROOT/scripts/devdb" pooler "$FB_DIR" \
        2>>"$BENCH_TMP/devdb.log" || bench_die "the site's pooler in front of a front does not start"
    fb_trips "$FB_SITE" "$FB_SITE/odbc-link.ini" 400000000
    STRAIGHT=$TRIPS STRAIGHT_MS=$TRIPS_MS
    fb_trips "$FB_SITE" "$FB_SITE/pooler/odbc.ini" 400001000
    POOLED=$TRIPS POOLED_MS=$TRIPS_MS
    fb_trips "$FB_DIR" "$FB_DIR/pooler/odbc.ini" 400002000
    CHAINED=$TRIPS
    # The same pooler without its DISCARD ALL after every transaction (what it costs).
    sed -i 's/^server_reset_query_always = .*/server_reset_query_always = 0/' "$FB_SITE/pooler/pgbouncer.ini"
    kill -HUP "$(cat "$FB_SITE/pooler/pgbouncer.pid")"
    fb_trips "$FB_SITE" "$FB_SITE/pooler/odbc.ini" 400003000
    UNRESET=$TRIPS
}

figure_front() {
    local n i members=() haproxy=() fronts=() rm=() rh=() rf=() cm=() ch=() cf=()
    n=$(rounds 3 1)
    front_bench_setup
    for ((i = 0; i < n; i++)); do
        fb_rate "$FB_DIR/odbc.ini" "front-members-$i"
        members+=("$RATE") rm+=("$REFUSED") cm+=("$CONNECTIONS")
        fb_rate "$FB_DIR/front/haproxy.ini" "front-haproxy-$i"
        haproxy+=("$RATE") rh+=("$REFUSED") ch+=("$CONNECTIONS")
        fb_rate "$FB_DIR/front/odbc.ini" "front-fronts-$i"
        fronts+=("$RATE") rf+=("$REFUSED") cf+=("$CONNECTIONS")
    done
    report "200 workstations, PgBouncer+HAProxy (three members)" "$(median "${fronts[@]}")" \
        "$(median "${members[@]}")" /s ">= 1.00"
    report "  HAProxy alone (three members)" "$(median "${haproxy[@]}")" "$(median "${members[@]}")" /s "-"
    report "  refused per run, PgBouncer+HAProxy (three members)" "$(median "${rf[@]}")" \
        "$(median "${rm[@]}")" "" "none through PgBouncer"
    report "  refused per run, HAProxy alone (three members)" "$(median "${rh[@]}")" "$(median "${rm[@]}")" "" "-"
    report "  server connections, PgBouncer+HAProxy (three members)" "$(median "${cf[@]}")" \
        "$(median "${cm[@]}")" "" "-"
    report "  server connections, HAProxy alone (three members)" "$(median "${ch[@]}")" "$(median "${cm[@]}")" "" "-"
    local event w1 w15
    for event in switchover kill; do
        fb_window 1 "$event"
        w1=$WINDOW
        fb_window 15 "$event"
        w15=$WINDOW
        report "failover window through the fronts, $event, retry 1 s (15 s)" "$w1" "$w15" s "-"
    done
    fb_site_round_trips
    report "round trips per registration, site pooler (straight)" "$POOLED" "$STRAIGHT" "" "-"
    report "  registration at 25 ms each way, site pooler (straight)" "$POOLED_MS" "$STRAIGHT_MS" ms "-"
    report "  round trips, site pooler without the reset (straight)" "$UNRESET" "$STRAIGHT" "" "-"
    report "  round trips, site pooler in front of a front (straight)" "$CHAINED" "$STRAIGHT" "" "-"
    front_bench_cleanup
    trap bench_cleanup EXIT
}
