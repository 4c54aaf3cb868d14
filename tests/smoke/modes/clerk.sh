# shellcheck shell=bash
# A clerk's slips: the inmate form, the sector form from an open list, a long paste into Quelbrin.
# Sourced by smoke.sh, whose helpers (lib/) it uses.

# As a clerk works the inmate form with the mouse beside the keyboard: wheel notches over the
# danger grade and the cell while the focus is elsewhere change neither; a name copied from a
# spreadsheet cell (ending in a line break) is pasted without it; the stored row says so.
clerk_inmate() {
    local rg
    rg=$(printf '%07d' $(($(unique_number) % 10000000)))
    open_form "click 528 28" '^Cadastro de Detentos'
    type_inmate "$rg" 10101990 # the focus ends in "Deficiências"
    # "Grau de Periculosidade" (783, 282, 74 x 21) once, "Cela" (311, 378) twice, wheel down.
    xdotool mousemove --window "$FORM" 820 292 click 5
    xdotool mousemove --window "$FORM" 348 388 click 5 click 5
    # "Nome do Detento" (15, 80, 472 x 21): a click, all selected, the clipboard pasted.
    set_clipboard $'Maria Aparecida\n'
    xdotool mousemove --window "$FORM" 200 90 click 1
    xdotool key ctrl+a ctrl+v
    xdotool key alt+c
    answer_box Orvanto
    local row
    row=$(db_value "select concat_ws('|', nome, grau_periculosidade, numcela) from ostravel.detento where rg = :'v1'" "$rg")
    [[ "$row" == "Maria Aparecida|3|$CELL" ]] ||
        fail "inmate $rg was stored as [$row], typed [Maria Aparecida|3|$CELL]"
    close_form '^Cadastro de Detentos'
}

# The sector form with its location list opened by F4 after every field is typed: Alt+C closes
# the list, the location keeps the typed text, and the sector is stored.
sector_from_open_list() {
    local sector
    sector=$(unique_number)
    open_form alt+s '^Cadastro de Setores'
    type_text "$LOCATION" # the focus starts in the location list
    xdotool key Tab
    type_text "$sector"
    xdotool key Tab
    type_text "Setor Lista"
    xdotool key shift+Tab shift+Tab F4 # back to the location, its list opened
    xdotool key alt+c
    answer_box Orvanto
    local row
    row=$(db_value "select nome, numlocaliz from ostravel.setor where numsetor = :'v1'::int" "$sector")
    [[ "$row" == "Setor Lista|$LOCATION" ]] ||
        fail "sector $sector was stored as [$row] from an open list, typed [Setor Lista|$LOCATION]"
    close_form '^Cadastro de Setores'
}

# A clipboard text longer than the password's eight characters, pasted by Ctrl+V, is refused
# whole: the password then typed is the one stored (its hash verifies it, not the pasted text).
user_long_paste() {
    local login
    login="paste$(unique_number)"
    activate "$USER_FORM"
    set_clipboard 123456789AB
    activate "$USER_FORM"
    type_text "$login" # the focus starts in the login
    xdotool key Tab
    type_text "Lia Colada"
    xdotool key Tab ctrl+v
    type_text "s3nh4Ok8"
    xdotool key alt+c
    answer_box Quelbrin
    local verifies
    verifies=$(db_value "select string_agg((pgcrypto.crypt(p, h) = h)::text, '|' order by o)
            from (select senha_hash as h from ostravel.usuario where login = :'v1') u,
                 unnest(array[:'v2', :'v3', :'v4']) with ordinality as c(p, o)" \
        "$login" s3nh4Ok8 123456789AB 12345678)
    [[ "$verifies" == "true|false|false" ]] ||
        fail "the hash of $login verifies [typed|pasted|pasted cut] as [$verifies], not [true|false|false]"
}

seed_locations
start_orvanto
register_cell
clerk_inmate
sector_from_open_list
close_orvanto
start_quelbrin
user_long_paste
close_quelbrin
