# The data layer alone against raw ODBC on an open connection (bench_data_layer). BENCH_DATALAYER
# ("ROWS CALLS ROUNDS") changes its sizes; its own lines (blocks of 1000 too) follow the figures.
FIGURES+=(datalayer)
figure_datalayer() {
    local out sizes
    read -r -a sizes <<<"${BENCH_DATALAYER:-100000 $(rounds 2000 500) $(rounds 7 3)}"
    out=$("$BUILD/bench/bench_data_layer" "${sizes[@]}") || bench_die "bench_data_layer failed"
    report "data layer: lookup of 100,000 rows (raw ODBC, blocks of 20)" \
        "$(awk '/TQuery, blocks of 20/ {print $(NF-1)}' <<<"$out")" \
        "$(awk '/raw ODBC, blocks of 20 / {print $(NF-3)}' <<<"$out")" ms "<= 1.20"
    report "data layer: one call on an open connection (raw SQLExecDirect)" \
        "$(awk '/ExecProc/ {print $(NF-1)}' <<<"$out")" \
        "$(awk '/raw SQLExecDirect/ {print $(NF-3)}' <<<"$out")" us "<= 1.20"
    sed 's/^/    /' <<<"$out"
}
