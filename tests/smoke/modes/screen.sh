# shellcheck shell=bash
# Screens of other sizes (screen-WxH) and Qt scaling by 2 (screen-scaled): every form on the screen;
# where the inmate form scrolls, a refusal scrolls to its field. Sourced by smoke.sh, whose helpers
# (lib/) it uses.

# Every form opened from the main menu, on a screen of the mode's size: each window, title bar
# included, lies on the screen (a larger form scrolls inside it, which the offscreen tests read
# back); "&Sair" by Alt+S closes it.
forms_on_screen() {
    on_screen "$MENU" "the main menu"
    local scale="${QT_SCALE_FACTOR:-1}" form caption
    # The menu's buttons by their accelerators or a click at their middle (client coordinates).
    for form in "alt+c|^Cadastro de Celas" "alt+s|^Cadastro de Setores" \
        "click $((170 * scale)) $((28 * scale))|^Cadastrar Usu" \
        "click $((300 * scale)) $((28 * scale))|^Cadastro de Localiza" \
        "click $((528 * scale)) $((28 * scale))|^Cadastro de Detentos"; do
        caption="${form#*|}"
        open_form "${form%%|*}" "$caption"
        on_screen "$FORM" "the form '$caption'"
        close_form "$caption"
    done
}

# A refusal naming the danger grade, which lies off the scrolled view of the inmate form (far
# right, the focus having ended at the left): the focus goes to it and it is scrolled into view,
# where a screen reader finds it inside the window; the grade typed over its selected text is
# stored.
refusal_scrolls_to_its_field() {
    local rg scale="${QT_SCALE_FACTOR:-1}"
    rg=$(printf '%07d' $(($(unique_number) % 10000000)))
    open_form "click $((528 * scale)) $((28 * scale))" '^Cadastro de Detentos'
    type_inmate "$rg" 10101990 9 # the focus ends in "Deficiências", at the left
    xdotool key alt+c
    answer_box Error
    activate "$FORM"
    /usr/bin/python3 "$(dirname "$0")/atspi_in_view.py" Orvanto "Cadastro de Detentos" \
        "Grau de Periculosidade" >&2 || fail "the refused field is not in view"
    type_text 2
    xdotool key alt+c
    answer_box Orvanto
    [[ "$(db_value "select grau_periculosidade from ostravel.detento where rg = :'v1'" "$rg")" == 2 ]] ||
        fail "inmate $rg was not stored with the grade typed after the refusal"
    close_form '^Cadastro de Detentos'
}

case "$MODE" in
screen-1024x768 | screen-1280x1024)
    start_orvanto
    forms_on_screen
    close_orvanto
    ;;
screen-*)
    # Screens where the inmate form scrolls.
    start_accessibility
    seed_locations
    start_orvanto
    forms_on_screen
    register_cell
    refusal_scrolls_to_its_field
    close_orvanto
    ;;
esac
