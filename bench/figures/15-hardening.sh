# Start-up of the package's build: Orvanto with Debian's hardening flags (OSTRAVEL_HARDENING, as
# the release preset builds it; -z now resolves every symbol at start) against the same Orvanto
# without them, both from the bench preset, until "Form1" is viewable. BENCH_HARDENED_BUILD_DIR
# chooses the hardened build's folder (default build-bench-hardened/).
FIGURES+=(hardening)
figure_hardening() {
    local hard="${BENCH_HARDENED_BUILD_DIR:-$ROOT/build-bench-hardened}" n i ours=() floor=()
    echo "bench: building the hardened Orvanto in $hard" >&2
    cmake -S "$ROOT" -B "$hard" --preset bench -DOSTRAVEL_HARDENING=ON >"$BENCH_TMP/hard.log" 2>&1 &&
        cmake --build "$hard" --target Orvanto >>"$BENCH_TMP/hard.log" 2>&1 ||
        bench_die "the hardened build failed: $(tail -n 20 "$BENCH_TMP/hard.log")"
    n=$(rounds 21 7)
    for ((i = 0; i < n; i++)); do
        spawn "$MAIN_WINDOW" "$hard/app/Orvanto"
        ours+=("$SPAWN_MS")
        stop "$SPAWN_PID"
        spawn "$MAIN_WINDOW" "$ORVANTO"
        floor+=("$SPAWN_MS")
        stop "$SPAWN_PID"
    done
    report "Orvanto start, hardened build (the same unhardened)" "$(median "${ours[@]}")" \
        "$(median "${floor[@]}")" ms "<= 1.05"
}
