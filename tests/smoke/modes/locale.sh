# shellcheck shell=bash
# The settings file's [formats] locale under another system locale. Sourced by smoke.sh, whose
# helpers (lib/) it uses.

# The inmate form of an Orvanto run under an American workstation locale (LANG=en_US.UTF-8, no
# LC_ALL) whose settings file fixes "[formats] locale = pt_BR": the dates are typed day first and
# the weight with a comma, as in Brazil, and stored so.
inmate_under_fixed_locale() {
    local rg
    rg=$(printf '%07d' $(($(unique_number) % 10000000)))
    open_form "click 528 28" '^Cadastro de Detentos'
    type_inmate "$rg" 01021990
    xdotool key alt+c
    answer_box Orvanto
    local row
    row=$(db_value "select concat_ws('|', dat_nasc, dat_entrada, peso) from ostravel.detento where rg = :'v1'" "$rg")
    [[ "$row" == "1990-02-01 00:00:00|2020-02-01 00:00:00|72.5" ]] ||
        fail "inmate $rg was stored as [$row], typed [1990-02-01 00:00:00|2020-02-01 00:00:00|72.5]"
    close_form '^Cadastro de Detentos'
}

# The settings file as the test cluster wrote it, with the formats fixed, its mode kept.
cp -p "$OSTRAVEL_CONFIG" "$TMP/connection.ini"
printf '\n[formats]\nlocale = pt_BR\n' >>"$TMP/connection.ini"
export OSTRAVEL_CONFIG="$TMP/connection.ini" LANG=en_US.UTF-8
unset LC_ALL
seed_locations
start_orvanto
register_cell
inmate_under_fixed_locale
close_orvanto
