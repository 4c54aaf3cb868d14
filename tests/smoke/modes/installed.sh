# shellcheck shell=bash
# The programs as unpacked from the Debian package: window class, icon, a location registered and
# refused, its one log line. Sourced by smoke.sh, whose helpers (lib/) it uses.

# The programs as unpacked from the Debian package; SMOKE_ORVANTO_CLASS and
# SMOKE_QUELBRIN_CLASS are their menu entries' StartupWMClass.
start_orvanto
window_class_is "$MENU" "$SMOKE_ORVANTO_CLASS"
window_has_icon "$MENU"
number=$(unique_number)
register_location "$number" "Ala Pacote"
register_location "$number" "Ala Pacote" refused
close_orvanto
# The refusal left one line on standard error, with its SQLSTATE and without the password.
log_lines=$(grep -c '^Orvanto\[[0-9]*\]: ostravel\.db: ' "$TMP/orvanto.log" || true)
[[ $log_lines -eq 1 ]] || fail "$log_lines log lines for one refusal: $(cat "$TMP/orvanto.log")"
grep -q '^Orvanto\[[0-9]*\]: ostravel\.db: .* spCadLocaliz (SPCADLOCALIZACAO): SQLSTATE 23505, ' "$TMP/orvanto.log" ||
    fail "the refusal's log line: $(cat "$TMP/orvanto.log")"
app_password=$(ini_value "$OSTRAVEL_TEST_DBDIR/connection.ini" password)
! grep -qF "$app_password" "$TMP/orvanto.log" || fail "the password went to the log"
start_quelbrin
window_class_is "$USER_FORM" "$SMOKE_QUELBRIN_CLASS"
window_has_icon "$USER_FORM"
close_quelbrin
