# shellcheck shell=bash
# A workstation at a remote site: the registration (as the location form makes it: a connect,
# the version check, one call in a transaction with its registration id, a disconnect), the same
# over TLS, the user form's registration (its password's bcrypt hash computed before the
# connection opens) and the cell form's second showing run in a network namespace whose link to the
# server delays every packet by 0, 25 and 50 ms each way, on a cluster of the figure's own that
# also listens on the link. The floors: pgbench -C (libpq: connect, the same call, close; without
# TLS, or with it as ours), the location's registration plus the hash's own time, and the
# plain-Qt cell form filled by raw ODBC, over the same link.
# Round trips per registration: the growth of its time from 0 to 50 ms, over the link's measured
# round trip; the statements each connection sends, from the server's log. Needs root (network namespaces) and vde2 (this kernel
# has no netem: a vde hub and wirefilter delay the packets between two tap devices).
FIGURES+=(remote)

SITE_DIR="" SITE_NS="" SITE_UP=0
SITE_NET=10.77.$(($$ % 200 + 20)) # the link's /24: the server .1, the workstation .2
SITE_TAG=$(($$ % 10000))          # interface names, at most 15 characters

site_ip() { ip "$@" >>"$BENCH_TMP/site.log" 2>&1 || bench_die "ip $*: $(tail -n 3 "$BENCH_TMP/site.log")"; }

site_sql() {
    PGSERVICEFILE="$SITE_DIR/pg_service.conf" PGPASSFILE="$SITE_DIR/pgpass" \
        psql -X -q -At -v ON_ERROR_STOP=1 -d service=admin -c "$1"
}

# site_filter_stop: ends the wirefilter, its shell and the `sleep infinity` feeding it: the
# process group that setsid made for them.
site_filter_stop() {
    if [[ -s "$SITE_DIR/vde/filter.pgid" ]]; then
        kill -- "-$(cat "$SITE_DIR/vde/filter.pgid")" 2>/dev/null
        rm -f "$SITE_DIR/vde/filter.pgid"
    fi
    return 0
}

site_cleanup() {
    set +e
    if ((SITE_UP)); then
        site_filter_stop
        [[ -f "$SITE_DIR/vde/hub.pid" ]] && kill "$(cat "$SITE_DIR/vde/hub.pid")" 2>/dev/null
        ip netns del "$SITE_NS" 2>/dev/null
        ip link del "os${SITE_TAG}br" 2>/dev/null
        ip link del "os${SITE_TAG}sv" 2>/dev/null
        ip link del "os${SITE_TAG}ta" 2>/dev/null
        ip link del "os${SITE_TAG}tb" 2>/dev/null
        SITE_UP=0
    fi
    if [[ -n "$SITE_DIR" ]]; then
        "$ROOT/scripts/devdb" stop "$SITE_DIR" >/dev/null 2>&1
        rm -rf "$SITE_DIR"
        SITE_DIR=""
    fi
}

# site_delay MS: the link delays each packet by MS each way from now on.
site_delay() {
    local i
    site_filter_stop
    # Not through dpipe, which damages packets.
    setsid -f sh -c "echo \$\$ >$SITE_DIR/vde/filter.pgid;
        sleep infinity | wirefilter -v $SITE_DIR/vde/hub:tap://os${SITE_TAG}tb -d $1" \
        </dev/null >>"$SITE_DIR/vde/wirefilter.log" 2>&1
    for ((i = 0; i < 100; i++)); do
        site_rtt >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    bench_die "no link through wirefilter: $(cat "$SITE_DIR/vde/wirefilter.log")"
}

# site_rtt: ms of a TCP connect from the workstation to the server (one round trip).
site_rtt() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    ip netns exec "$SITE_NS" bash -c '
        t0=$(date +%s%N)
        exec 3<>"/dev/tcp/$1/$2" || exit 1
        t1=$(date +%s%N)
        exec 3<&-
        awk -v a="$t0" -v b="$t1" "BEGIN {printf \"%.2f\", (b - a) / 1e6}"' _ "$SITE_NET.1" "$SITE_PORT"
}

site_setup() {
    local t="os$SITE_TAG"
    SITE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/bench-site.XXXXXX")
    chmod 711 "$SITE_DIR"
    SITE_NS="ostravel-site-$$"
    trap 'SITE_RC=$?; site_cleanup; (exit $SITE_RC); bench_cleanup' EXIT
    "$ROOT/scripts/devdb" start "$SITE_DIR" 2>>"$BENCH_TMP/devdb.log" ||
        bench_die "the site's cluster does not start: $(cat "$BENCH_TMP/devdb.log")"
    SITE_PORT=$(cat "$SITE_DIR/port")

    # The workstation's namespace, its veth bridged to tap A; tap B holds the server's address.
    SITE_UP=1
    site_ip netns add "$SITE_NS"
    site_ip link add "${t}sv" type veth peer name "${t}sc"
    site_ip link set "${t}sc" netns "$SITE_NS"
    site_ip -n "$SITE_NS" addr add "$SITE_NET.2/24" dev "${t}sc"
    site_ip -n "$SITE_NS" link set "${t}sc" up
    site_ip -n "$SITE_NS" link set lo up
    site_ip link add "${t}br" type bridge
    site_ip link set "${t}sv" master "${t}br"
    site_ip tuntap add "${t}ta" mode tap
    site_ip tuntap add "${t}tb" mode tap
    site_ip link set "${t}ta" master "${t}br"
    site_ip addr add "$SITE_NET.1/24" dev "${t}tb"
    local l
    for l in sv br ta tb; do site_ip link set "$t$l" up; done
    mkdir "$SITE_DIR/vde"
    vde_switch --daemon --hub --tap "${t}ta" --sock "$SITE_DIR/vde/hub" \
        --pidfile "$SITE_DIR/vde/hub.pid" </dev/null >"$SITE_DIR/vde/hub.log" 2>&1 ||
        bench_die "vde_switch: $(cat "$SITE_DIR/vde/hub.log")"

    # TLS as ostravel-server(8) sets it up, with a throwaway root: a certificate for the
    # server's address on the link.
    (
        cd "$SITE_DIR" && umask 077 &&
            openssl req -new -x509 -days 2 -nodes -subj "/CN=Bench root" -keyout root.key \
                -out root.crt &&
            openssl req -new -nodes -subj "/CN=$SITE_NET.1" -addext "subjectAltName=IP:$SITE_NET.1" \
                -keyout server.key -out server.csr &&
            openssl x509 -req -in server.csr -CA root.crt -CAkey root.key -CAcreateserial -days 2 \
                -copy_extensions copy -out server.crt
    ) >>"$BENCH_TMP/site.log" 2>&1 || bench_die "the site's certificates: $(tail -n 3 "$BENCH_TMP/site.log")"
    chmod 644 "$SITE_DIR/root.crt"
    [[ $(id -u) -eq 0 ]] && chown postgres "$SITE_DIR/server.key" "$SITE_DIR/server.crt"
    site_sql "ALTER SYSTEM SET ssl = on" >/dev/null
    site_sql "ALTER SYSTEM SET ssl_cert_file = '$SITE_DIR/server.crt'" >/dev/null
    site_sql "ALTER SYSTEM SET ssl_key_file = '$SITE_DIR/server.key'" >/dev/null
    # The server listens on the link too, and logs every connection's statements.
    site_sql "ALTER SYSTEM SET listen_addresses = '127.0.0.1,$SITE_NET.1'" >/dev/null
    site_sql "ALTER SYSTEM SET log_connections = on" >/dev/null
    site_sql "ALTER SYSTEM SET log_statement = 'all'" >/dev/null
    local app
    app=$(sed -n 's/^user=//p' "$SITE_DIR/connection.ini")
    local hba
    hba=$(site_sql "SHOW hba_file")
    echo "host all all $SITE_NET.0/24 scram-sha-256" |
        if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- tee -a "$hba"; else tee -a "$hba"; fi >/dev/null
    "$ROOT/scripts/devdb" stop "$SITE_DIR" 2>>"$BENCH_TMP/devdb.log"
    "$ROOT/scripts/devdb" start "$SITE_DIR" 2>>"$BENCH_TMP/devdb.log" ||
        bench_die "the site's cluster does not start on the link: $(cat "$BENCH_TMP/devdb.log")"
    # After the start, which loads the server side again with its role settings.
    site_sql "ALTER ROLE $app SET log_statement = 'all'" >/dev/null
    site_sql "SET search_path = ostravel;
        INSERT INTO funcionario (rg, nome) SELECT (20000000 + g)::text, 'Servidor ' || g
          FROM generate_series(1, 1000) g;
        INSERT INTO localizacao (numlocaliz, nome) SELECT 200000 + g, 'Local ' || g
          FROM generate_series(1, 1000) g;
        CREATE SEQUENCE bench_numbers START 1900000000;
        GRANT USAGE ON SEQUENCE bench_numbers TO $app;" >/dev/null
    sed "s/^Servername = .*/Servername = $SITE_NET.1/" "$SITE_DIR/odbc.ini" >"$SITE_DIR/odbc-site.ini"
    # The same data source over TLS, as ostravel-dsn --sslmode verify-full --sslrootcert writes it
    # (the login bound to the TLS channel too).
    sed -e "/^Servername = /a SSLMode = verify-full" -e "/^Servername = /a pqopt = sslrootcert=$SITE_DIR/root.crt channel_binding=require" \
        "$SITE_DIR/odbc-site.ini" >"$SITE_DIR/odbc-site-tls.ini"
    SITE_APP=$app
    echo "SELECT spcadlocalizacao(nextval('bench_numbers')::integer, 'bench-site');" \
        >"$SITE_DIR/pgbench.sql"
    same_statements_sql "nextval('bench_numbers')::integer" bench-site >"$SITE_DIR/pgbench-same.sql"
}

# site_run [tls] CMD ARG...: CMD on the workstation, with the data source and settings of the
# site (over TLS: the data source with SSLMode verify-full, and libpq's sslmode and channel
# binding the same).
site_run() {
    local ini="$SITE_DIR/odbc-site.ini" ssl=(PGSSLMODE=disable)
    if [[ "$1" == tls ]]; then
        ini="$SITE_DIR/odbc-site-tls.ini" ssl=(PGSSLMODE=verify-full PGSSLROOTCERT="$SITE_DIR/root.crt" PGCHANNELBINDING=require)
        shift
    fi
    ip netns exec "$SITE_NS" env ODBCINI="$ini" ODBCSYSINI="$SITE_DIR" PGGSSENCMODE=disable \
        "${ssl[@]}" OSTRAVEL_CONFIG="$SITE_DIR/connection.ini" PGPASSFILE="$SITE_DIR/pgpass" "$@"
}

# site_pgbench [tls] ROUNDS [SCRIPT]: the floor's registrations, ROUNDS connections of one call
# each (or of SCRIPT's statements).
site_pgbench() {
    local tls=()
    if [[ "$1" == tls ]]; then
        tls=(tls)
        shift
    fi
    site_run "${tls[@]}" pgbench -n -C -c 1 -j 1 -t "$1" -f "${2:-$SITE_DIR/pgbench.sql}" \
        -h "$SITE_NET.1" -p "$SITE_PORT" -U "$SITE_APP" ostravel 2>&1
}

# site_call [tls] ROUNDS BASE: OURS_MS and FLOOR_MS, medians of one registration.
site_call() {
    local out tls=()
    if [[ "$1" == tls ]]; then
        tls=(tls)
        shift
    fi
    OURS_MS=$(site_run "${tls[@]}" "$CLIENTS" call ours "$1" "$2") ||
        bench_die "the site's registration failed ${tls[*]}"
    out=$(site_pgbench "${tls[@]}" "$1") || bench_die "pgbench over the link failed: $out"
    FLOOR_MS=$(awk '/^latency average/ {print $4}' <<<"$out")
}

# round_trips MS0 MS50 RTT0 RTT50: the round trips that make the growth from 0 to 50 ms.
round_trips() {
    awk -v a="$2" -v b="$1" -v r="$4" -v r0="$3" 'BEGIN {printf "%.1f", (a - b) / (r - r0)}'
}

# site_showing PROGRAM KEY: the cell form's second showing of PROGRAM on the workstation.
site_showing() {
    spawn "$MAIN_WINDOW" ip netns exec "$SITE_NS" env ODBCINI="$SITE_DIR/odbc-site.ini" \
        ODBCSYSINI="$SITE_DIR" OSTRAVEL_CONFIG="$SITE_DIR/connection.ini" "$1"
    xd focus "$MAIN_WINDOW"
    show_form "$2" "$CELL_FORM"
    close_form "$CELL_FORM"
    show_form "$2" "$CELL_FORM"
    SHOWING_MS=$XD_ANSWER
    stop "$SPAWN_PID"
}

# site_statements CMD ARG...: the statements per connection the server logged while CMD ran on
# the workstation (the connections of the link only), as "N: TEXT" lines.
site_statements() {
    local log="$SITE_DIR/server.log" from
    from=$(wc -l <"$log")
    "$@" >/dev/null 2>&1
    sleep 0.5
    tail -n "+$((from + 1))" "$log" >"$BENCH_TMP/statements.log"
    awk -v net="$SITE_NET." '
        /connection received: host=/ && index($0, "host=" net) {
            match($0, /\[[0-9]+\]/)
            mine[substr($0, RSTART, RLENGTH)] = 1
        }
        / (statement|execute [^:]*): / {
            match($0, /\[[0-9]+\]/)
            p = substr($0, RSTART, RLENGTH)
            if (p in mine) {
                sub(/.* (statement|execute [^:]*): /, "")
                text[p] = text[p] (n[p]++ ? " | " : "") $0
            }
        }
        END {
            for (p in mine)
                if (n[p] > best) { best = n[p]; line = n[p] ": " text[p] }
            print (best ? line : "none logged")
        }' "$BENCH_TMP/statements.log"
}

figure_remote() {
    if [[ $(id -u) -ne 0 ]]; then
        echo "remote: skipped, network namespaces need root" >&2
        return 0
    fi
    local n d i rtt=() ms0=() ms50=()
    n=$(rounds 7 3)
    site_setup
    for d in 0 25 50; do
        site_delay "$d"
        local rtts=() ours=() floor=() tours=() tfloor=() same=() raw=() show=() fshow=() users=() ufloor=()
        local out hash base
        for ((i = 0; i < 5; i++)); do rtts+=("$(site_rtt)"); done
        for ((i = 0; i < n; i++)); do
            base=$((300000 + d * 1000 + i * 20))
            site_call 3 "$base"
            ours+=("$OURS_MS") floor+=("$FLOOR_MS")
            # psqlODBC's floor: raw ODBC, a connect, the bare call, a disconnect.
            out=$(site_run "$CLIENTS" call raw 3 "$((base + 10))") || bench_die "the site's raw call failed"
            raw+=("$out")
            # The user form's registration against the location's of this round plus the hash.
            out=$(site_run "$CLIENTS" call user 3 "$base") ||
                bench_die "the site's user registration failed"
            users+=("$out")
            hash=$("$CLIENTS" hash 3) || bench_die "the hash failed"
            ufloor+=("$(awk -v a="$OURS_MS" -v b="$hash" 'BEGIN {printf "%.2f", a + b}')")
            site_call tls 3 "$((base + 5))"
            tours+=("$OURS_MS") tfloor+=("$FLOOR_MS")
            out=$(site_pgbench 3 "$SITE_DIR/pgbench-same.sql") || bench_die "pgbench over the link failed: $out"
            same+=("$(awk '/^latency average/ {print $4}' <<<"$out")")
            site_showing "$ORVANTO" alt+c
            show+=("$SHOWING_MS")
            site_showing "$PLAIN" space
            fshow+=("$SHOWING_MS")
        done
        local goal="-" m=()
        m=("$(median "${ours[@]}")" "$(median "${floor[@]}")" "$(median "${tours[@]}")"
            "$(median "${tfloor[@]}")" "$(median "${same[@]}")" "$(median "${raw[@]}")")
        [[ $d -eq 25 ]] && goal="<= 1.45"
        rtt[d]=$(median "${rtts[@]}")
        report "registration, $d ms each way (pgbench -C), link ${rtt[d]} ms" "${m[0]}" "${m[1]}" ms "$goal"
        report "  the same over TLS (pgbench -C over TLS)" "${m[2]}" "${m[3]}" ms "$goal"
        report "  libpq with our statements (pgbench -C)" "${m[4]}" "${m[1]}" ms "-"
        report "  the same (psqlODBC: raw ODBC, the bare call)" "${m[0]}" "${m[5]}" ms \
            "$([[ $d -eq 25 ]] && echo "<= 1.05" || echo -)"
        report "  psqlODBC's floor, raw ODBC (pgbench -C)" "${m[5]}" "${m[1]}" ms "-"
        report "  cell form 2nd showing, $d ms each way (plain Qt)" "$(median "${show[@]}")" \
            "$(median "${fshow[@]}")" ms "$([[ $d -eq 25 ]] && echo "<= 1.05" || echo -)"
        report "  user form's registration (the location's + the hash)" "$(median "${users[@]}")" \
            "$(median "${ufloor[@]}")" ms "$([[ $d -eq 25 ]] && echo "<= 1.05" || echo -)"
        if [[ $d -eq 0 ]]; then
            ms0=("${m[@]}")
        elif [[ $d -eq 50 ]]; then
            ms50=("${m[@]}")
        fi
    done
    report "  round trips per registration (from 0 to 50 ms)" \
        "$(round_trips "${ms0[0]}" "${ms50[0]}" "${rtt[0]}" "${rtt[50]}")" \
        "$(round_trips "${ms0[1]}" "${ms50[1]}" "${rtt[0]}" "${rtt[50]}")" "" "-"
    report "  the same over TLS" \
        "$(round_trips "${ms0[2]}" "${ms50[2]}" "${rtt[0]}" "${rtt[50]}")" \
        "$(round_trips "${ms0[3]}" "${ms50[3]}" "${rtt[0]}" "${rtt[50]}")" "" "-"
    report "  libpq with our statements" \
        "$(round_trips "${ms0[4]}" "${ms50[4]}" "${rtt[0]}" "${rtt[50]}")" \
        "$(round_trips "${ms0[1]}" "${ms50[1]}" "${rtt[0]}" "${rtt[50]}")" "" "-"
    report "  ours (psqlODBC's floor, raw ODBC)" \
        "$(round_trips "${ms0[0]}" "${ms50[0]}" "${rtt[0]}" "${rtt[50]}")" \
        "$(round_trips "${ms0[5]}" "${ms50[5]}" "${rtt[0]}" "${rtt[50]}")" "" "-"
    site_delay 0
    echo "    statements of one registration, ours: $(site_statements site_run "$CLIENTS" call ours 1 399000)"
    echo "    statements of one registration, pgbench -C: $(site_statements site_pgbench 1)"
    site_cleanup
    trap bench_cleanup EXIT
}
