# shellcheck shell=bash
# More slips: Limpar twice, the inmate form, a paste into the sector list, Quelbrin's notes and
# stray letters. Sourced by smoke.sh, whose helpers (lib/) it uses.

# "&Limpar" pressed twice on the location form, by a double click and by space twice with the
# focus on it: the second press finds the fields empty and keeps what the first took, so Ctrl+Z
# brings the number and the name back, and they are stored.
limpar_twice() {
    local number
    number=$(unique_number)
    open_form "click 304 28" '^Cadastro de Localiza'
    type_text "$number" # the focus starts in the number
    xdotool key Tab
    type_text "Ala Dupla"
    # "&Limpar" (104, 152 on the form, 75 x 25): a double click, which leaves the focus on it.
    xdotool mousemove --window "$FORM" 141 164 click --repeat 2 --delay 80 1
    xdotool key ctrl+z space space ctrl+z alt+c
    answer_box Orvanto
    [[ "$(db_value "select nome from ostravel.localizacao where numlocaliz = :'v1'::int" "$number")" == "Ala Dupla" ]] ||
        fail "location $number was not stored as 'Ala Dupla' after Limpar twice and Ctrl+Z"
    close_form '^Cadastro de Localiza'
}

# The inmate form as a clerk slips on it: the exit date typed and emptied again is left without a
# word (a blank exit date is "not released"); pastes from a clipboard another program owns into
# the lists' text lines are checked as into any field (two lines or a tab refused, a spreadsheet
# cell's closing line break dropped), a letter with a combining mark counts as one; "lula" typed with the focus on "&Cadastrar" presses
# "&Limpar" twice, and one Ctrl+Z brings every field back. The stored row says so.
slips_inmate() {
    local rg
    rg=$(printf '%07d' $(($(unique_number) % 10000000)))
    open_form "click 528 28" '^Cadastro de Detentos'
    type_inmate "$rg" 10101990
    # "Data de Saída" (120, 284, 65 x 21), typed 01022030: emptied, then left by Tab.
    xdotool mousemove --window "$FORM" 150 294 click 1
    xdotool key ctrl+a BackSpace Tab
    # "Escolaridade" (16, 486, 97 x 21), typed "Segundo Grau": two lines, refused.
    set_clipboard $'Ensino\nMedio'
    xdotool mousemove --window "$FORM" 50 496 click 1
    xdotool key ctrl+a ctrl+v
    # "Cor" (320, 175, 69 x 21), typed "branca": a tab inside, refused.
    set_clipboard $'Parda\tclara'
    xdotool mousemove --window "$FORM" 345 185 click 1
    xdotool key ctrl+a shift+Insert
    # "Estado Civil" (142, 486, 83 x 21), typed "Casado": a cell copied from a spreadsheet.
    set_clipboard $'Viuvo\n'
    xdotool mousemove --window "$FORM" 170 496 click 1
    xdotool key ctrl+a ctrl+v
    # "Tatuagem" (409, 175, 199 x 21), at most 7 characters: "Dragões" with its õ as o and a
    # combining tilde is 7 characters shown, taken, and stored as one code point each.
    set_clipboard $'Drago\xcc\x83es'
    xdotool mousemove --window "$FORM" 500 185 click 1
    xdotool key ctrl+a ctrl+v
    # "Característica de Cabelo" (869, 175, 122 x 21), typed "liso": 99 characters pasted
    # make the hair too long for the server, whose refusal puts the focus, text selected, in
    # this box (not in "Cor de Cabelo", the hair's other half): "liso" typed again replaces them.
    set_clipboard "$(printf 'c%.0s' {1..99})"
    xdotool mousemove --window "$FORM" 900 185 click 1
    xdotool key ctrl+a ctrl+v alt+c
    answer_box Error
    activate "$FORM"
    type_text liso
    # "Observações Médicas" (16, 534, 500 x 21), then Tab to "&Cadastrar".
    xdotool mousemove --window "$FORM" 200 544 click 1
    xdotool key Tab
    type_text lula
    xdotool key ctrl+z alt+c
    answer_box Orvanto
    local row expected
    row=$(db_value "select concat_ws('|', d.nome, d.dat_nasc, coalesce(d.dat_saida::text, 'no exit date'),
                d.cor, d.tatuagem, d.cabelos, d.numcela, f.escolaridade, f.estado_civil, f.obs_medicas)
            from ostravel.detento d join ostravel.ficha_psico f using (idficha)
            where d.rg = :'v1'" "$rg")
    expected="Joao Smoke|1990-10-10 00:00:00|no exit date|branca|Dragões|Preto liso|$CELL|Segundo Grau|Viuvo|Sem alergias"
    [[ "$row" == "$expected" ]] || fail "inmate $rg was stored as [$row], expected [$expected]"
    close_form '^Cadastro de Detentos'
}

# A location copied with its line break and pasted by Ctrl+V into the sector form's location
# list: the number goes in without it and is stored.
paste_into_sector_list() {
    set_clipboard "$LOCATION"$'\n'
    open_form alt+s '^Cadastro de Setores'
    xdotool key ctrl+a ctrl+v # the focus starts in the location list
    sector_typed_and_stored "Setor Colado" pasted
}

# quelbrin_windows: the visible windows of Quelbrin, one id a line.
quelbrin_windows() {
    xdotool search --onlyvisible --pid "$QUELBRIN_PID" 2>/dev/null | sort -u
}

# Quelbrin's name field holding "Ana": a middle click of 101 characters is refused with a note at
# the field; the middle click of " Maria" that then goes in ends the note; "Ana Maria" is stored.
quelbrin_note_goes_with_the_text() {
    local login long
    login="nota$(unique_number)"
    long=$(printf 'x%.0s' {1..101})
    activate "$USER_FORM"
    type_text "$login" # the focus starts in the login
    xdotool key Tab
    type_text Ana
    # "Nome " (160, 40 on the form, 305 x 21), past the end of its text.
    set_selection "$long"
    middle_click_at "$USER_FORM" 440 50
    local i
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        [[ $(quelbrin_windows | wc -l) -eq 2 ]] && break
        sleep 0.1
    done
    [[ $(quelbrin_windows | wc -l) -eq 2 ]] || fail "no note at the name field after the refused paste"
    set_selection " Maria"
    middle_click_at "$USER_FORM" 440 50
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        [[ "$(quelbrin_windows)" == "$USER_FORM" ]] && break
        sleep 0.1
    done
    [[ "$(quelbrin_windows)" == "$USER_FORM" ]] ||
        fail "the note stayed after a paste went in: windows $(quelbrin_windows | tr '\n' ' ')"
    xdotool key Tab
    type_text "pw2"
    xdotool key alt+c
    answer_box Quelbrin
    [[ "$(db_value "select nome from ostravel.usuario where login = :'v1'" "$login")" == "Ana Maria" ]] ||
        fail "user $login was not stored as 'Ana Maria'"
}

# Quelbrin with a user typed and the focus on "&Cadastrar": "silva" typed on presses "&Sair"
# with neither its "s" nor a later one (only "l", "&Limpar"); Ctrl+Z brings the fields back and
# the user is stored. Over what is registered, "s" alone ends the program as the layout says.
quelbrin_stray_letters() {
    local login
    login="slip$(unique_number)"
    activate "$USER_FORM"
    type_text "$login" # the focus starts in the login
    xdotool key Tab
    type_text "Ana Silva"
    xdotool key Tab
    type_text "pw1"
    xdotool key Tab # "&Cadastrar"
    type_text silvas
    xdotool key ctrl+z alt+c
    answer_box Quelbrin
    [[ "$(db_value "select nome from ostravel.usuario where login = :'v1'" "$login")" == "Ana Silva" ]] ||
        fail "user $login was not stored after the stray letters and Ctrl+Z"
    activate "$USER_FORM"
    xdotool key s
    wait_exit "$QUELBRIN_PID" Quelbrin
}

seed_locations
start_orvanto
register_cell
limpar_twice
slips_inmate
paste_into_sector_list
close_orvanto
start_quelbrin
quelbrin_note_goes_with_the_text
close_quelbrin
start_quelbrin
quelbrin_stray_letters
