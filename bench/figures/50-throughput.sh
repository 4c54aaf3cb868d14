# Throughput: CLIENTS concurrent processes, each registering locations for SECONDS, a connect, a
# call in a transaction with its id and a disconnect each, as the location form does, against as
# many raw ODBC processes sending the same statements by hand and against pgbench -C sending
# them; beside it the same by hand against the bare call by hand. Every registration is counted on
# the server.
FIGURES+=(throughput)

THROUGHPUT_CLIENTS=16
THROUGHPUT_RUN=0

# clients_run ours|same|raw SECONDS: RATE = registrations per second of THROUGHPUT_CLIENTS processes.
clients_run() {
    local kind="$1" seconds="$2" tag stored
    THROUGHPUT_RUN=$((THROUGHPUT_RUN + 1))
    tag="bench-$kind-$$-$THROUGHPUT_RUN"
    register_clients "$THROUGHPUT_CLIENTS" "$kind" "$seconds" \
        "$((1000000000 + THROUGHPUT_RUN * 20000000))" "$tag"
    stored=$(db_sql "SELECT count(*) FROM ostravel.localizacao WHERE nome = '$tag'")
    [[ "$stored" -eq "$TOTAL" && "$FAILED" -eq 0 ]] ||
        bench_die "$kind clients: $TOTAL registrations reported, $stored stored, $FAILED failed:" \
            "$(cat "$BENCH_TMP"/client.*.err | head -n 3)"
    RATE=$(awk -v t="$TOTAL" -v s="$seconds" 'BEGIN {printf "%.1f", t / s}')
}

# pgbench_run SECONDS: RATE = transactions per second of THROUGHPUT_CLIENTS pgbench -C processes
# of one client each (one pgbench of 16 threads connects at a third of that rate here: its threads
# wait on each other).
pgbench_run() {
    local seconds="$1" tag c total=0 n stored pids=()
    THROUGHPUT_RUN=$((THROUGHPUT_RUN + 1))
    tag="bench-pgbench-$$-$THROUGHPUT_RUN"
    same_statements_sql "nextval('bench_numbers')::integer" "$tag" >"$BENCH_TMP/pgbench.sql"
    for ((c = 0; c < THROUGHPUT_CLIENTS; c++)); do
        PGGSSENCMODE=disable pgbench -n -C -c 1 -j 1 -T "$seconds" \
            -f "$BENCH_TMP/pgbench.sql" -h 127.0.0.1 -p "$DB_PORT" -U "$APP_USER" ostravel \
            >"$BENCH_TMP/pgbench.$c" 2>&1 &
        pids+=($!)
    done
    wait "${pids[@]}" || bench_die "pgbench failed: $(cat "$BENCH_TMP"/pgbench.*)"
    for ((c = 0; c < THROUGHPUT_CLIENTS; c++)); do
        n=$(sed -n 's/^number of transactions actually processed: \([0-9]*\).*/\1/p' "$BENCH_TMP/pgbench.$c")
        total=$((total + n))
    done
    stored=$(db_sql "SELECT count(*) FROM ostravel.localizacao WHERE nome = '$tag'")
    [[ "$stored" -eq "$total" ]] || bench_die "pgbench: $total transactions, $stored stored"
    RATE=$(awk -v t="$total" -v s="$seconds" 'BEGIN {printf "%.1f", t / s}')
}

figure_throughput() {
    local n i seconds ours=() same=() raw=() pgb=()
    n=$(rounds 3 1)
    seconds=$(rounds 5 2)
    db_sql "CREATE SEQUENCE IF NOT EXISTS ostravel.bench_numbers START 1900000000;
        GRANT USAGE ON SEQUENCE ostravel.bench_numbers TO $APP_USER;" >/dev/null
    for ((i = 0; i < n; i++)); do
        clients_run ours "$seconds"
        ours+=("$RATE")
        clients_run same "$seconds"
        same+=("$RATE")
        clients_run raw "$seconds"
        raw+=("$RATE")
        pgbench_run "$seconds"
        pgb+=("$RATE")
    done
    local o
    o=$(median "${ours[@]}")
    report "$THROUGHPUT_CLIENTS clients registering, connect per call (raw ODBC)" "$o" \
        "$(median "${same[@]}")" /s ">= 0.80"
    report "$THROUGHPUT_CLIENTS clients registering, connect per call (pgbench -C)" "$o" \
        "$(median "${pgb[@]}")" /s ">= 0.80"
    report "  the same statements by hand (the bare call by hand)" "$(median "${same[@]}")" \
        "$(median "${raw[@]}")" /s "-"
}
