# shellcheck shell=bash
# The Windows build under Wine (tests/windows/smoke.sh): a location and a user registered. Sourced
# by smoke.sh, whose helpers (lib/) it uses.

# The Windows build under Wine (ORVANTO and QUELBRIN start the .exe files through
# tests/windows/smoke.sh): the location form by its button, a location stored through Wine's
# ODBC; a user whose hash the server's crypt() verifies.
start_orvanto
register_location "$(unique_number)" "Ala Wine ç"
close_orvanto
start_quelbrin
register_user "wine$(unique_number)" "Graça Wine" "pw ç1"
close_quelbrin alt+s
