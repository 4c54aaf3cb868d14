# shellcheck shell=bash
# Orvanto and Quelbrin running at once. Sourced by smoke.sh, whose helpers (lib/) it uses.

start_orvanto
start_quelbrin
register_user "both$(unique_number)" "Ana Ambos" "s3nha"
register_location "$(unique_number)" "Ala Ambos"
register_user "both$(unique_number)" "Rui Ambos" "outra" again
close_quelbrin
close_orvanto
