# shellcheck shell=bash
# What a screen reader reads of the main menu and the inmate form (AT-SPI). Sourced by smoke.sh,
# whose helpers (lib/) it uses.

# Read as a screen reader reads them: the main menu a frame, the inmate form a dialog, each
# named by its caption, and every field of the form named by its label.
start_accessibility
start_orvanto
/usr/bin/python3 "$(dirname "$0")/atspi_form.py" Orvanto Form1 frame >&2 ||
    fail "the main menu as AT-SPI shows it"
activate "$MENU"
xdotool key Tab Tab Tab Tab space # from Button1 to Button5, "&Cadastrar Detento"
INMATE_FORM=$(wait_window '^Cadastro de Detentos$')
/usr/bin/python3 "$(dirname "$0")/atspi_form.py" Orvanto "Cadastro de Detentos" dialog \
    "text:RG do Detento" "text:Nome do Detento" "text:Vulgo do Detento" \
    "combo box:Sexo do Detento" "text:Naturalidade" "text:Data de Nascimento" "text:Peso" \
    "text:Altura" "combo box:Cor" "text:Tatuagem" "combo box:Cor dos Olhos" \
    "combo box:Cor de Cabelo" "combo box:Característica de Cabelo" "text:Nome Pai" \
    "text:Nome Mãe" "text:Data de Entrada" "text:Data de Saída" "text:Responsável" \
    "text:Última Ocupação" "combo box:Grau de Periculosidade" "text:Condenação" \
    "text:Sinal Característico" "text:Deficiências" "combo box:Cela" \
    "text:Número de Referência de Ficha" "combo box:Escolaridade" "combo box:Estado Civil" \
    "text:Relacionamentos" "text:Observações Médicas" >&2 ||
    fail "the inmate form as AT-SPI shows it"
# A paste refused: its note at the field is a tool tip, which screen readers announce.
set_clipboard $'duas\nlinhas'
activate "$INMATE_FORM"
xdotool key ctrl+v # the focus starts in "RG do Detento"
/usr/bin/python3 "$(dirname "$0")/atspi_form.py" Orvanto \
    "Texto não inserido: ele tem mais de uma linha." "tool tip" >&2 ||
    fail "the paste's note as AT-SPI shows it"
# A box is an alert named by its caption, its message as its description.
xdotool key alt+c # the untouched birth date does not convert
/usr/bin/python3 "$(dirname "$0")/atspi_form.py" Orvanto Orvanto alert \
    "description:'  /  /    ' is not a valid date and time." >&2 ||
    fail "the error box as AT-SPI shows it"
answer_box Orvanto
activate "$INMATE_FORM"
xdotool key alt+s
close_orvanto
