# Alt+C on the location form until the success box is viewable, against Alt+C with a number that
# is no integer (the conversion error box, no database) plus one registration by hand with the
# statements the program sends (a connect, the version check, the call in a transaction with its
# registration id, a disconnect: bench_clients call same). Beside it, the bare call by hand (call
# raw): what the check, the transaction and the id cost. Every registration is read back from the
# server.
FIGURES+=(location)
figure_location() {
    local n i ours=() boxes=() raw tag="benchlocation$$"
    local form="Cadastro de Localizações"
    n=$(rounds 11 5)
    start_orvanto
    xd focus "$MAIN_WINDOW"
    xd key Tab
    xd key Tab
    xd keymap space "$form"
    xd focus "$form"
    xd key Tab # the name field
    xd type "$tag"
    xd key shift+Tab
    for ((i = 0; i < n; i++)); do
        xd key ctrl+a
        xd type x
        xd keymap alt+c "$BOX"
        boxes+=("$XD_ANSWER")
        xd keyunmap Return "$BOX"
        xd focus "$form"
        xd key ctrl+a
        xd type "$((700000 + i))"
        xd keymap alt+c "$BOX"
        ours+=("$XD_ANSWER")
        xd keyunmap Return "$BOX"
        xd focus "$form"
    done
    stop "$ORVANTO_PID"
    local same
    same=$("$CLIENTS" call same "$n" 810000) || bench_die "the registration by hand failed"
    raw=$("$CLIENTS" call raw "$n" 800000) || bench_die "the raw call failed"
    local stored
    stored=$(db_sql "SELECT count(*) FROM ostravel.localizacao
                      WHERE nome = '$tag' AND numlocaliz BETWEEN 700000 AND $((700000 + n - 1))")
    [[ "$stored" -eq "$n" ]] || bench_die "the location form stored $stored of $n registrations"
    local box
    box=$(median "${boxes[@]}")
    report "Alt+C, location form, to the success box (error box + the same by hand)" \
        "$(median "${ours[@]}")" "$(awk -v a="$box" -v b="$same" 'BEGIN {printf "%.2f", a + b}')" ms "<= 1.10"
    report "  the same by hand (a bare call by hand)" "$same" "$raw" ms "-"
}
