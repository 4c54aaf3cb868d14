# Start-up: from the start of the process until "Form1" is viewable, against a bare Qt window of
# the same size and caption.
FIGURES+=(startup)
figure_startup() {
    local n i ours=() floor=()
    n=$(rounds 21 7)
    for ((i = 0; i < n; i++)); do
        spawn "$MAIN_WINDOW" "$ORVANTO"
        ours+=("$SPAWN_MS")
        stop "$SPAWN_PID"
        spawn Form1 "$BARE"
        floor+=("$SPAWN_MS")
        stop "$SPAWN_PID"
    done
    report "Orvanto start to \"Form1\" mapped (bare Qt window)" "$(median "${ours[@]}")" \
        "$(median "${floor[@]}")" ms "<= 1.10"
}
