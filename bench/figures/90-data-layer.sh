# The data layer alone against raw ODBC on an open connection (bench/run, bench_data_layer).
FIGURES+=(datalayer)
figure_datalayer() {
    local out
    out=$("$BUILD/bench/bench_data_layer" 100000 "$(rounds 2000 500)" "$(rounds 7 3)") ||
        bench_die "bench_data_layer failed"
    report "data layer: lookup of 100,000 rows (raw ODBC, blocks of 20)" \
        "$(awk '/TQuery, blocks of 20/ {print $(NF-1)}' <<<"$out")" \
        "$(awk '/raw ODBC, blocks of 20 / {print $(NF-3)}' <<<"$out")" ms "<= 1.20"
    report "data layer: one call on an open connection (raw SQLExecute)" \
        "$(awk '/ExecProc/ {print $(NF-1)}' <<<"$out")" \
        "$(awk '/raw SQLExecute/ {print $(NF-3)}' <<<"$out")" us "<= 1.20"
}
