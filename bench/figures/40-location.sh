# Alt+C on the location form until the success box is viewable, against Alt+C with a number that
# is no integer (the conversion error box, no database) plus one registration by hand with the
# statements the program sends (a connect, the version check, the call in a transaction with its
# registration id, a disconnect: bench_clients call same). Beside it, the bare call by hand (call
# raw): what the check, the transaction and the id cost. Each round measures all four, so that a
# change of the machine's load between rounds lands on both sides of the ratio. Every
# registration is read back from the server.
FIGURES+=(location)
figure_location() {
    local n i ours=() floors=() sames=() raws=() box same raw tag="benchlocation$$"
    local form="Cadastro de Localizações"
    n=$(rounds 11 5)
    # The registrations by hand, in a process that stays for the whole figure, as Orvanto does.
    local paced_pid to from
    mkfifo "$BENCH_TMP/paced.in" "$BENCH_TMP/paced.out"
    "$CLIENTS" paced 800000 <"$BENCH_TMP/paced.in" >"$BENCH_TMP/paced.out" 2>"$BENCH_TMP/paced.err" &
    paced_pid=$!
    STARTED+=("$paced_pid")
    exec {to}>"$BENCH_TMP/paced.in" {from}<"$BENCH_TMP/paced.out"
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
        box=$XD_ANSWER
        xd keyunmap Return "$BOX"
        xd focus "$form"
        xd key ctrl+a
        xd type "$((700000 + i))"
        xd keymap alt+c "$BOX"
        ours+=("$XD_ANSWER")
        xd keyunmap Return "$BOX"
        echo same >&"$to"
        read -r same <&"$from" || bench_die "the registration by hand failed: $(cat "$BENCH_TMP/paced.err")"
        echo raw >&"$to"
        read -r raw <&"$from" || bench_die "the raw call failed: $(cat "$BENCH_TMP/paced.err")"
        floors+=("$(awk -v a="$box" -v b="$same" 'BEGIN {printf "%.2f", a + b}')")
        sames+=("$same") raws+=("$raw")
        xd focus "$form"
    done
    stop "$ORVANTO_PID"
    exec {to}>&- {from}<&-
    wait "$paced_pid" || bench_die "the registrations by hand failed: $(cat "$BENCH_TMP/paced.err")"
    rm -f "$BENCH_TMP/paced.in" "$BENCH_TMP/paced.out"
    local stored
    stored=$(db_sql "SELECT count(*) FROM ostravel.localizacao
                      WHERE nome = '$tag' AND numlocaliz BETWEEN 700000 AND $((700000 + n - 1))")
    [[ "$stored" -eq "$n" ]] || bench_die "the location form stored $stored of $n registrations"
    report "Alt+C, location form, to the success box (error box + the same by hand)" \
        "$(median "${ours[@]}")" "$(median "${floors[@]}")" ms "<= 1.10"
    report "  the same by hand (a bare call by hand)" "$(median "${sames[@]}")" "$(median "${raws[@]}")" ms "-"
}
