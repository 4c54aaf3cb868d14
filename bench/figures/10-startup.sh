# Start-up: from the start of the process until "Form1" is viewable, against the same main menu
# (its .ui, five captioned buttons) on plain Qt widgets.
FIGURES+=(startup)
figure_startup() {
    local n i ours=() floor=()
    n=$(rounds 21 7)
    for ((i = 0; i < n; i++)); do
        spawn "$MAIN_WINDOW" "$ORVANTO"
        ours+=("$SPAWN_MS")
        stop "$SPAWN_PID"
        spawn "$MAIN_WINDOW" "$PLAIN"
        floor+=("$SPAWN_MS")
        stop "$SPAWN_PID"
    done
    report "Orvanto start to \"Form1\" mapped (plain Qt main menu)" "$(median "${ours[@]}")" \
        "$(median "${floor[@]}")" ms "<= 1.05"
}
