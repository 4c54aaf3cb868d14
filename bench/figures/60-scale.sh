# Scale: 16 and 200 workstations registering at once (bench_clients register ours: the data
# module, a connect, a call and a disconnect each), straight to the server and through PgBouncer
# (devdb pooler: transaction pooling, 20 server connections), on a cluster of the figure's own
# with PostgreSQL's default max_connections = 100. The floor of each pooled figure is the same
# workstations straight to the server; the refused registrations are counted too (straight to
# the server, 200 workstations outnumber the connection slots). Every registration that a
# workstation reported is counted on the server.
FIGURES+=(scale)

SCALE_DIR=""
SCALE_RUN=0

scale_cleanup() {
    if [[ -n "$SCALE_DIR" ]]; then
        "$ROOT/scripts/devdb" stop "$SCALE_DIR" >/dev/null 2>&1 || true
        rm -rf "$SCALE_DIR"
        SCALE_DIR=""
    fi
}

# On exit: the scale cluster, then what bench_cleanup ends, with the status the bench exits with.
scale_exit() {
    local rc=$?
    set +e
    scale_cleanup
    bench_cleanup "$rc"
}

scale_sql() {
    PGSERVICEFILE="$SCALE_DIR/pg_service.conf" PGPASSFILE="$SCALE_DIR/pgpass" \
        psql -X -q -At -v ON_ERROR_STOP=1 -d service=admin -c "$1"
}

scale_setup() {
    SCALE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/bench-scale.XXXXXX")
    trap scale_exit EXIT
    "$ROOT/scripts/devdb" start "$SCALE_DIR" 2>>"$BENCH_TMP/devdb.log" ||
        bench_die "the scale cluster does not start: $(cat "$BENCH_TMP/devdb.log")"
    scale_sql "ALTER SYSTEM SET max_connections = 100" >/dev/null
    "$ROOT/scripts/devdb" stop "$SCALE_DIR" 2>>"$BENCH_TMP/devdb.log"
    "$ROOT/scripts/devdb" start "$SCALE_DIR" 2>>"$BENCH_TMP/devdb.log" ||
        bench_die "the scale cluster does not start again: $(cat "$BENCH_TMP/devdb.log")"
    POOLER_POOL_SIZE=20 "$ROOT/scripts/devdb" pooler "$SCALE_DIR" 2>>"$BENCH_TMP/devdb.log" ||
        bench_die "the pooler does not start: $(cat "$BENCH_TMP/devdb.log")"
}

# scale_run N direct|pooler SECONDS: RATE = registrations stored per second, REFUSED = refused.
scale_run() {
    local n="$1" via="$2" seconds="$3" tag ini stored
    SCALE_RUN=$((SCALE_RUN + 1))
    tag="scale-$via-$n-$SCALE_RUN"
    ini="$SCALE_DIR/odbc.ini"
    [[ $via == pooler ]] && ini="$SCALE_DIR/pooler/odbc.ini"
    ODBCINI="$ini" ODBCSYSINI="$SCALE_DIR" OSTRAVEL_CONFIG="$SCALE_DIR/connection.ini" \
        register_clients "$n" ours "$seconds" "$((100000000 + SCALE_RUN * 20000000))" "$tag"
    stored=$(scale_sql "SELECT count(*) FROM ostravel.localizacao WHERE nome = '$tag'")
    [[ "$stored" -eq "$TOTAL" ]] || bench_die "$tag: $TOTAL registrations reported, $stored stored"
    RATE=$(awk -v t="$TOTAL" -v s="$seconds" 'BEGIN {printf "%.1f", t / s}')
    REFUSED=$FAILED
}

figure_scale() {
    local n i seconds ws
    n=$(rounds 3 1)
    seconds=$(rounds 5 2)
    scale_setup
    for ws in 16 200; do
        local direct=() pooled=() refused_direct=() refused_pooled=()
        for ((i = 0; i < n; i++)); do
            scale_run "$ws" direct "$seconds"
            direct+=("$RATE") refused_direct+=("$REFUSED")
            scale_run "$ws" pooler "$seconds"
            pooled+=("$RATE") refused_pooled+=("$REFUSED")
        done
        report "$ws workstations registering through PgBouncer (direct)" "$(median "${pooled[@]}")" \
            "$(median "${direct[@]}")" /s ">= 0.80"
        report "  refused through PgBouncer (direct), per run" "$(median "${refused_pooled[@]}")" \
            "$(median "${refused_direct[@]}")" "" "none through PgBouncer"
    done
    scale_cleanup
    trap bench_cleanup EXIT
}
