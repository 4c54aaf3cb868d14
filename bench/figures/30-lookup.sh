# The cell form's lookups: the second showing with N staff rows and 10,000 locations, against the
# same form on plain Qt widgets whose combo boxes are filled by hand (raw ODBC, each lookup a
# connect, the rows fetched into QStrings, a disconnect), both timed from outside from the key
# press until the form is viewable. Time, and peak memory of the whole process; per row, the time
# and the memory grown since the main menu was shown.
FIGURES+=(lookup)

LOOKUP_LOCATIONS=10000

# load_lookup_rows STAFF: the staff table holds STAFF rows, the location table 10,000 or more.
load_lookup_rows() {
    db_sql "SET search_path = ostravel;
        INSERT INTO funcionario (rg, nome)
            SELECT (10000000 + g)::text, 'Servidor ' || g
              FROM generate_series((SELECT count(*) FROM funcionario) + 1, $1) g;
        INSERT INTO localizacao (numlocaliz, nome)
            SELECT 100000 + g, 'Local ' || g
              FROM generate_series((SELECT count(*) FROM localizacao) + 1, $LOOKUP_LOCATIONS) g;" \
        >/dev/null
    db_sql "VACUUM ANALYZE ostravel.funcionario, ostravel.localizacao" >/dev/null
}

lookup_round_ours() {
    local base
    start_orvanto
    base=$(kib "$ORVANTO_PID" VmRSS)
    show_form alt+c "$CELL_FORM"
    close_form "$CELL_FORM"
    show_form alt+c "$CELL_FORM"
    OURS_MS=$XD_ANSWER
    OURS_PEAK=$(kib "$ORVANTO_PID" VmHWM)
    OURS_GROWN=$((OURS_PEAK - base))
    stop "$ORVANTO_PID"
}

lookup_round_floor() {
    local base
    spawn "$MAIN_WINDOW" "$PLAIN"
    xd focus "$MAIN_WINDOW"
    base=$(kib "$SPAWN_PID" VmRSS)
    show_form space "$CELL_FORM" # Button1 holds the focus
    close_form "$CELL_FORM"
    show_form space "$CELL_FORM"
    FLOOR_MS=$XD_ANSWER
    FLOOR_PEAK=$(kib "$SPAWN_PID" VmHWM)
    FLOOR_GROWN=$((FLOOR_PEAK - base))
    stop "$SPAWN_PID"
}

figure_lookup() {
    local staff n i rows
    for staff in ${BENCH_LOOKUP_STAFF:-1000 10000 100000 1000000}; do
        load_lookup_rows "$staff"
        rows=$((staff + LOOKUP_LOCATIONS))
        n=$(rounds 7 3)
        [[ $staff -eq 1000000 ]] && n=$(rounds 5 2)
        local ms=() fms=() peak=() fpeak=() grown=() fgrown=()
        for ((i = 0; i < n; i++)); do
            lookup_round_ours
            lookup_round_floor
            ms+=("$OURS_MS") fms+=("$FLOOR_MS") peak+=("$OURS_PEAK") fpeak+=("$FLOOR_PEAK")
            grown+=("$OURS_GROWN") fgrown+=("$FLOOR_GROWN")
        done
        local m fm
        m=$(median "${ms[@]}") fm=$(median "${fms[@]}")
        report "lookup per row, $staff staff (time)" \
            "$(awk -v a="$m" -v r="$rows" 'BEGIN {printf "%.3f", a * 1000 / r}')" \
            "$(awk -v a="$fm" -v r="$rows" 'BEGIN {printf "%.3f", a * 1000 / r}')" us "-"
        report "lookup per row, $staff staff (memory grown)" \
            "$(awk -v a="$(median "${grown[@]}")" -v r="$rows" 'BEGIN {printf "%.0f", a * 1024 / r}')" \
            "$(awk -v a="$(median "${fgrown[@]}")" -v r="$rows" 'BEGIN {printf "%.0f", a * 1024 / r}')" B "-"
        case $staff in
        100000) report "cell form 2nd showing, 100k staff + 10k locations" "$m" "$fm" ms "<= 1.05" ;;
        1000000)
            report "cell form 2nd showing, 1M staff + 10k locations" "$m" "$fm" ms "<= 1.05"
            report "  the same, peak memory" "$(median "${peak[@]}")" "$(median "${fpeak[@]}")" \
                KiB "<= 2.00"
            ;;
        esac
    done
    # Back to the few rows of the other figures.
    db_sql "DELETE FROM ostravel.funcionario WHERE rg::bigint > 10000000;
        DELETE FROM ostravel.localizacao WHERE numlocaliz > 100000;" >/dev/null
    db_sql "VACUUM ANALYZE ostravel.funcionario, ostravel.localizacao" >/dev/null
}
