# shellcheck shell=bash
# Middle-click pastes of the X11 primary selection into the inmate form. Sourced by smoke.sh, whose
# helpers (lib/) it uses.

# The inmate form with the birth date left blank, then filled by middle-click pastes of the X11
# primary selection (the way a Linux user copies from another program), as is the name: a
# selection holding a control character is refused whole by both fields, a clean one is pasted.
paste_into_inmate() {
    local rg
    rg=$(printf '%07d' $(($(unique_number) % 10000000)))
    open_form "click 528 28" '^Cadastro de Detentos'
    type_inmate "$rg" ""
    # "Data de Nascimento" (15, 175 on the form, 64 x 21) clicked at its left end, position 0;
    # "Nome do Detento" (15, 80, 472 x 21) past the end of its text. The clicks alternate between
    # the two: two middle clicks in one place make a double click, which moves no cursor.
    xdotool mousemove --window "$FORM" 16 186 click 1
    set_selection $'\a25121980'
    middle_click 16 186
    set_selection $' Li\x01ma'
    middle_click 420 90
    set_selection 25121980
    middle_click 16 186
    set_selection " Lima"
    middle_click 420 90
    xdotool key alt+c
    answer_box Orvanto
    local row
    row=$(db_value "select concat_ws('|', nome, dat_nasc) from ostravel.detento where rg = :'v1'" "$rg")
    [[ "$row" == "Joao Smoke Lima|1980-12-25 00:00:00" ]] ||
        fail "inmate $rg was stored as [$row], pasted [Joao Smoke Lima|1980-12-25 00:00:00]"
    close_form '^Cadastro de Detentos'
}

seed_locations
start_orvanto
register_cell
paste_into_inmate
close_orvanto
