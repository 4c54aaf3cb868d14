# Memory: the peak resident size after each of the five forms was shown once, against a bare Qt
# window that also connected once through the data source; and the resident size after 200
# showings of the cell form against after 10.
FIGURES+=(memory showings)

# The main menu's buttons, left to right: Alt+C reaches the first, Tab and Space the others.
show_five_forms() {
    local caption
    show_form alt+c "$CELL_FORM"
    close_form "$CELL_FORM"
    for caption in "Cadastrar Usuários" "Cadastro de Localizações" "Cadastro de Setores" \
        "Cadastro de Detentos"; do
        xd focus "$MAIN_WINDOW"
        xd key Tab
        xd keymap space "$caption"
        close_form "$caption"
    done
}

figure_memory() {
    local n i ours=() floor=()
    n=$(rounds 5 3)
    for ((i = 0; i < n; i++)); do
        start_orvanto
        show_five_forms
        ours+=("$(kib "$ORVANTO_PID" VmHWM)")
        stop "$ORVANTO_PID"
        spawn Form1 "$BARE" --connect
        floor+=("$(kib "$SPAWN_PID" VmHWM)")
        stop "$SPAWN_PID"
    done
    report "peak memory, five forms shown (bare window + connect)" "$(median "${ours[@]}")" \
        "$(median "${floor[@]}")" KiB "<= 1.30"
}

figure_showings() {
    local i after10=0
    start_orvanto
    for ((i = 1; i <= 200; i++)); do
        show_form alt+c "$CELL_FORM"
        close_form "$CELL_FORM"
        [[ $i -eq 10 ]] && after10=$(kib "$ORVANTO_PID" VmRSS)
    done
    report "memory after 200 cell form showings (after 10)" "$(kib "$ORVANTO_PID" VmRSS)" \
        "$after10" KiB "<= 1.02"
    stop "$ORVANTO_PID"
}
