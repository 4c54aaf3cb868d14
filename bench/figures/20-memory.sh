# Memory: the peak resident size after each of the five forms was shown once, against the same
# five forms on plain Qt widgets that also connected once through the data source, and against a
# bare Qt window after one connect; each read once it has stopped growing. And the resident size
# after 200 showings of the cell form against after 10.
FIGURES+=(memory showings)

# show_five_forms FIRST_KEY: on the main menu, FIRST_KEY shows the cell form (Button1); Tab and
# Space the others, left to right.
show_five_forms() {
    local caption
    show_form "$1" "$CELL_FORM"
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
    local n i ours=() plain=() bare=()
    n=$(rounds 5 3)
    for ((i = 0; i < n; i++)); do
        start_orvanto
        show_five_forms alt+c
        ours+=("$(settled_kib "$ORVANTO_PID" VmHWM)")
        stop "$ORVANTO_PID"
        spawn "$MAIN_WINDOW" "$PLAIN" --connect
        xd focus "$MAIN_WINDOW"
        # Plain Qt buttons whose captions share their Alt letter take Alt+C as a focus move.
        show_five_forms space
        plain+=("$(settled_kib "$SPAWN_PID" VmHWM)")
        stop "$SPAWN_PID"
        spawn Form1 "$BARE" --connect
        bare+=("$(settled_kib "$SPAWN_PID" VmHWM)")
        stop "$SPAWN_PID"
    done
    report "peak memory, five forms shown (plain Qt forms + connect)" "$(median "${ours[@]}")" \
        "$(median "${plain[@]}")" KiB "<= 1.10"
    report "  the same (bare window + connect)" "$(median "${ours[@]}")" \
        "$(median "${bare[@]}")" KiB "-"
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
