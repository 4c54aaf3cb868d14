#!/usr/bin/env bash
# smoke.sh orvanto|quelbrin|both|forms|paste|clerk|slips|locale|accessibility|installed|windows|
#          screen-WxH|screen-scaled ORVANTO QUELBRIN
#
# Drives the real programs on an X server of their own (Xvfb with openbox) with real key presses
# and checks what reached the database. Needs the test cluster's environment (ODBCINI,
# OSTRAVEL_CONFIG, OSTRAVEL_TEST_DBDIR). On failure a screenshot goes into the working folder.
set -euo pipefail

readonly MODE="$1"
readonly ORVANTO="$2"
readonly QUELBRIN="$3"
readonly WORK_DIR="$PWD"
readonly WAIT_SECONDS=60 # how long a window may take to appear before the test gives up

# shellcheck source=../common/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/xsession.sh"
TMP=$(mktemp -d)
STARTED=() # process ids of everything started here, killed on exit
DISPLAY_OK=0

fail() {
    echo "smoke ($MODE): $*" >&2
    exit 1
}

cleanup() {
    local rc=$?
    if [[ $rc -ne 0 && $DISPLAY_OK -eq 1 ]]; then
        import -window root "$WORK_DIR/smoke-$MODE-failure.png" 2>/dev/null &&
            echo "smoke ($MODE): screenshot in $WORK_DIR/smoke-$MODE-failure.png" >&2
    fi
    if [[ $rc -ne 0 ]]; then
        local log
        for log in "$TMP"/orvanto.log "$TMP"/quelbrin.log; do
            [[ -s "$log" ]] && sed "s|^|$(basename "$log" .log): |" "$log" >&2
        done
    fi
    local i
    for ((i = ${#STARTED[@]} - 1; i >= 0; i--)); do
        kill "${STARTED[i]}" 2>/dev/null || true
        wait "${STARTED[i]}" 2>/dev/null || true
    done
    kill "$WATCHDOG" 2>/dev/null || true
    xsession_stop
    rm -rf "$TMP"
    exit $rc
}
trap cleanup EXIT

# A round that has not ended long after its usual time (well before the test's own limit, which
# kills without a word) prints what it is waiting on.
(
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep 240 &
    nap=$!
    wait "$nap"
    echo "smoke ($MODE): still running after 240 s; its processes:" >&2
    ps -e -o pid,ppid,etime,args --forest >&2
) &
WATCHDOG=$!

[[ -n "${OSTRAVEL_TEST_DBDIR:-}" && -f "$OSTRAVEL_TEST_DBDIR/admin.ini" ]] ||
    fail "the test cluster is missing (OSTRAVEL_TEST_DBDIR)"

# ---- the database, as the cluster's superuser, through the cluster's service and password files ----
ini_value() { sed -n "s/^$2=//p" "$1" | head -n 1; }
# db_value SQL [VALUE...]: one value; the values are psql variables, quoted by psql itself.
db_value() {
    local sql="$1"
    shift
    local args=() i=1 v
    for v in "$@"; do
        args+=(-v "v$i=$v")
        i=$((i + 1))
    done
    PGSERVICEFILE="$OSTRAVEL_TEST_DBDIR/pg_service.conf" PGPASSFILE="$OSTRAVEL_TEST_DBDIR/pgpass" \
        psql -X -q -At -v ON_ERROR_STOP=1 -d service=admin "${args[@]}" <<<"$sql"
}

# ---- the X session: Xvfb, openbox, the Brazilian layout, a session bus ---------------------------
# screen-WxH: a screen of that size; screen-scaled: 1280x1024 with Qt scaling every window by 2.
case "$MODE" in
screen-scaled) export XSESSION_SCREEN=1280x1024x24 QT_SCALE_FACTOR=2 ;;
screen-*) export XSESSION_SCREEN="${MODE#screen-}x24" ;;
esac
xsession_start "$TMP" || fail "no X session"
DISPLAY_OK=1
# xdotool reads the texts to type as UTF-8 (the tests run with the C locale).

# wait_window NAME-REGEX: the id of the visible window whose name matches.
wait_window() {
    local id deadline=$((SECONDS + WAIT_SECONDS))
    until id=$(xsession_windows "$1" | head -n 1) && [[ -n "$id" ]]; do
        ((SECONDS < deadline)) || fail "no window named '$1'"
        sleep 0.1
    done
    echo "$id"
}

# activate WINDOW: gives it the keyboard through the window manager, and waits until it keeps
# it. A program asks for its own window's activation when one of its windows closes or opens,
# and under load that request may reach the window manager after ours: so the focus must stay
# on WINDOW for a few polls in a row, else it is activated again.
activate() {
    local tries steady
    for ((tries = 0; tries < WAIT_SECONDS * 2; tries++)); do
        timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowactivate "$1" || true
        for ((steady = 0; steady < 10; steady++)); do
            [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" &&
                "$(xdotool getwindowfocus -f 2>/dev/null)" == "$1" ]] || break
            sleep 0.05
        done
        [[ $steady -eq 10 ]] && return 0
        [[ -n "${2:-}" ]] && ! xdotool getwindowname "$1" >/dev/null 2>&1 && return 2
        sleep 0.1
    done
    fail "window $1 did not keep the keyboard"
}

# answer_box TITLE: waits for the plain message box and presses Enter on it. A window of that
# title gone before it took the keyboard is passed over for the next one (activate WINDOW gone:
# returns 2 when the window no longer exists); the note shown while a slow call waits for the
# server has a title of its own.
answer_box() {
    local box rc tries
    for ((tries = 0; tries < WAIT_SECONDS * 10; tries++)); do
        box=$(wait_window "^$1\$")
        rc=0
        activate "$box" gone || rc=$?
        [[ $rc -eq 2 ]] || break
    done
    [[ $rc -ne 2 ]] || fail "no window named '$1' stayed to take the keyboard"
    xdotool key Return
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        xsession_windows "^$1\$" >/dev/null || return 0
        sleep 0.1
    done
    fail "the box '$1' did not close on Enter"
}

# wait_exit PID NAME: the exit code must be 0.
wait_exit() {
    local rc=0
    timeout "$WAIT_SECONDS" tail --pid="$1" -f /dev/null || fail "$2 did not end"
    wait "$1" || rc=$?
    [[ $rc -eq 0 ]] || fail "$2 ended with exit code $rc"
}

unique_number() { echo $((($$ * 1000 + RANDOM) % 2000000000 + 1000)); }

# ---- Orvanto: the location form from the main menu -----------------------------------------------
ORVANTO_PID=""
start_orvanto() {
    "$ORVANTO" >"$TMP/orvanto.log" 2>&1 &
    ORVANTO_PID=$!
    STARTED+=("$ORVANTO_PID")
    MENU=$(wait_window '^Form1$')
    # The program asks for its window's activation as it shows it; wait until that is done, so
    # that the request cannot take the keyboard from a window activated later.
    activate "$MENU"
}

# register_location NUMBER NAME [refused]: refused, the form is shown again after registering
# NUMBER and NAME, and the same values sent again are refused with the error box.
register_location() {
    local number="$1" name="$2" outcome="${3:-stored}"
    activate "$MENU"
    if [[ $outcome == refused ]]; then
        # A second showing: the focus is on Button3 again, so the mouse clicks it this time
        # (248, 16 on the menu, 113 x 25).
        xdotool mousemove --window "$MENU" 304 28 click 1
    else
        xdotool key Tab Tab space # from Button1 to Button3, "&Cadastrar Localiz"
    fi
    local form
    form=$(wait_window '^Cadastro de Localiza')
    activate "$form"
    if [[ $outcome == refused ]]; then
        # The form kept the fields of the first registration: Cadastrar sends them again.
        xdotool key alt+c
        answer_box Error
    else
        LC_ALL=C.UTF-8 xdotool type --delay 30 "$number"
        xdotool key Tab
        LC_ALL=C.UTF-8 xdotool type --delay 30 "$name"
        xdotool key alt+c
        answer_box Orvanto
    fi
    [[ "$(db_value "select nome from ostravel.localizacao where numlocaliz = :'v1'::int" "$number")" == "$name" ]] ||
        fail "location $number was not stored as '$name'"
    activate "$form"
    xdotool key alt+s # "&Sair": back to the main menu
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        xsession_windows '^Cadastro de Localiza' >/dev/null || break
        sleep 0.1
    done
    xsession_windows '^Cadastro de Localiza' >/dev/null &&
        fail "the location form did not close on Alt+S"
    # The program gives the main menu the keyboard back as the form closes.
    activate "$MENU"
}

# type_text TEXT: typed key by key, as a user would.
type_text() {
    LC_ALL=C.UTF-8 xdotool type --delay 30 "$1"
}

# open_form KEYS-OR-"click X Y" CAPTION-REGEX: opens a registration form from the main menu by
# an accelerator or a mouse click on its button (client coordinates), and gives it the keyboard.
open_form() {
    activate "$MENU"
    if [[ "$1" == click* ]]; then
        read -r _ x y <<<"$1"
        xdotool mousemove --window "$MENU" "$x" "$y" click 1
    else
        xdotool key "$1"
    fi
    FORM=$(wait_window "$2")
    activate "$FORM"
}

# close_form CAPTION-REGEX: "&Sair" by Alt+S, back to the main menu.
close_form() {
    activate "$FORM"
    xdotool key alt+s
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        xsession_windows "$1" >/dev/null || break
        sleep 0.1
    done
    xsession_windows "$1" >/dev/null && fail "the form '$1' did not close on Alt+S"
    activate "$MENU"
}

# wait_row SQL VALUE...: waits until the query gives a row (the cell form shows no message on
# success); fails if Orvanto shows a box meanwhile.
wait_row() {
    local out
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        out=$(db_value "$@")
        [[ -n "$out" ]] && {
            echo "$out"
            return 0
        }
        xsession_windows '^(Error|Orvanto)$' >/dev/null &&
            fail "a box appeared instead of the registration"
        sleep 0.1
    done
    fail "no row for: $1"
}

# Two locations, L0 (ten times L) listed before L, so that L typed is a prefix of an earlier
# item; what is stored must be L, as typed.
seed_locations() {
    LOCATION=$(($(unique_number) % 100000000 + 1000))
    db_value "insert into ostravel.localizacao (numlocaliz, nome) values (:'v1'::int * 10, 'Ala Dez Smoke'), (:'v1'::int, 'Ala Smoke')" \
        "$LOCATION" >/dev/null
}

# The cell form: number, capacity, "Cela Especial", then (after the three buttons in tab order)
# "Responsável" and "Localização", typed; Alt+C from inside the last box.
register_cell() {
    CELL=$(unique_number)
    open_form alt+c '^Cadastro de Celas'
    type_text "$CELL" # the focus starts in the number
    xdotool key Tab
    type_text 4
    xdotool key Tab
    type_text N
    xdotool key Tab Tab Tab Tab # "&Cadastrar", "&Limpar", "&Sair", then "Responsável"
    type_text 2342108
    xdotool key Tab
    type_text "$LOCATION"
    xdotool key alt+c
    local row
    row=$(wait_row "select capacidade, ehespecial, rgresponsavel, numlocaliz from ostravel.cela where numcela = :'v1'::int" "$CELL")
    [[ "$row" == "4|N|2342108|$LOCATION" ]] ||
        fail "cell $CELL was stored as [$row], typed [4|N|2342108|$LOCATION]"
    close_form '^Cadastro de Celas'
}

# A long text pasted into the cell number (doubled by copy and paste until it is 11,264
# characters of words): its error box, caption, frame and all, lies inside the screen.
long_message_box() {
    open_form alt+c '^Cadastro de Celas'
    type_text "1234 56789 " # the focus starts in the number
    for ((n = 0; n < 10; n++)); do
        xdotool key ctrl+a ctrl+c End ctrl+v
    done
    xdotool key alt+c
    local box
    box=$(wait_window '^Orvanto$')
    activate "$box"
    # The client area from xwininfo (xdotool's geometry adds the frame's offset once more), the
    # frame around it from the window manager.
    local info X Y WIDTH HEIGHT left right top bottom screen_w screen_h
    info=$(xwininfo -id "$box")
    X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
    IFS=', ' read -r left right top bottom < <(xprop -id "$box" _NET_FRAME_EXTENTS | sed 's/.*= //')
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    ((Y - top >= 0 && Y + HEIGHT + bottom <= screen_h && X - left >= 0 && X + WIDTH + right <= screen_w)) ||
        fail "the long message's box ($WIDTH x $HEIGHT at $X,$Y, frame $left $right $top $bottom) leaves the screen ($screen_w x $screen_h)"
    xdotool key Return
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        xsession_windows '^Orvanto$' >/dev/null || break
        sleep 0.1
    done
    xsession_windows '^Orvanto$' >/dev/null && fail "the long message's box did not close on Enter"
    activate "$FORM"
    xdotool key ctrl+a BackSpace # the fields keep their text between showings: empty it again
    close_form '^Cadastro de Celas'
}

# The sector form: the focus starts in the location list with "-Selecinone-"; typing replaces it.
register_sector() {
    open_form alt+s '^Cadastro de Setores'
    type_text "$LOCATION"
    sector_typed_and_stored "Setor Smoke ç" typed
}

# sector_typed_and_stored NAME HOW: from the location list, Tab, a new sector number and NAME
# typed, Alt+C: the sector is stored with NAME at $LOCATION (HOW the location came, for the
# message); the form closes.
sector_typed_and_stored() {
    local sector row
    sector=$(unique_number)
    xdotool key Tab
    type_text "$sector"
    xdotool key Tab
    type_text "$1"
    xdotool key alt+c
    answer_box Orvanto
    row=$(db_value "select nome, numlocaliz from ostravel.setor where numsetor = :'v1'::int" "$sector")
    [[ "$row" == "$1|$LOCATION" ]] ||
        fail "sector $sector was stored as [$row], $2 [$1|$LOCATION]"
    close_form '^Cadastro de Setores'
}

# type_inmate RG BIRTH-DATE [GRADE]: every field of the inmate form typed in tab order (the three
# buttons come after "Observações Médicas"); an empty BIRTH-DATE leaves that field as it is; the
# danger grade is 3 unless GRADE is given.
type_inmate() {
    local fields=(
        "$1" "Joao Smoke" M Recife ancora
        branca # "Cor": lower case, not the list's "Branca"
        "1,75" "72,5" "$2" "Pedro Smoke" Furto 77
        "Segundo Grau" Casado "Boas relacoes" "Sem alergias"
    )
    local after_buttons=(
        Ze Verdes Preto
        liso # "Característica de Cabelo": not in the list
        "Maria Smoke" 01022020 01022030 "Diretor Smoke" Pedreiro "${3:-3}" Cicatriz "$CELL" Nenhuma
    )
    local f first=1
    for f in "${fields[@]}"; do
        [[ $first -eq 1 ]] || xdotool key Tab
        first=0
        [[ -z "$f" ]] || type_text "$f"
    done
    xdotool key Tab Tab Tab Tab # "&Cadastrar", "&Limpar", "&Sair", then "Vulgo do Detento"
    first=1
    for f in "${after_buttons[@]}"; do
        [[ $first -eq 1 ]] || xdotool key Tab
        first=0
        type_text "$f"
    done
}

# The inmate form with every field typed, opened by a mouse click on "&Cadastrar Detento". Both
# rows are read back: the inmate and the psychological record linked to it.
register_inmate() {
    local rg
    rg=$(printf '%07d' $(($(unique_number) % 10000000)))
    open_form "click 528 28" '^Cadastro de Detentos'
    type_inmate "$rg" 10101990
    xdotool key alt+c
    answer_box Orvanto
    local row expected
    row=$(db_value "select concat_ws('|', d.nome, d.vulgo, d.sexo, d.dat_nasc, d.naturalidade,
                d.nome_pai, d.nome_mae, d.dat_entrada, d.dat_saida, d.responsavel, d.condenacao,
                d.peso, d.altura, d.cor, d.tatuagem, d.olhos, d.cabelos, d.ult_ocupacao,
                d.grau_periculosidade, d.sinal_caracteristico, d.deficiencias, d.numcela,
                f.escolaridade, f.estado_civil, f.obs_medicas, f.relacionamentos,
                f.chave_vinculo is null)
            from ostravel.detento d join ostravel.ficha_psico f using (idficha)
            where d.rg = :'v1'" "$rg")
    expected="Joao Smoke|Ze|M|1990-10-10 00:00:00|Recife|Pedro Smoke|Maria Smoke|2020-02-01 00:00:00|2030-02-01 00:00:00|Diretor Smoke|Furto|72.5|1.75|branca|ancora|Verdes|Preto liso|Pedreiro|3|Cicatriz|Nenhuma|$CELL|Segundo Grau|Casado|Sem alergias|Boas relacoes|t"
    [[ "$row" == "$expected" ]] ||
        fail "inmate $rg was stored as [$row], typed [$expected]"
    close_form '^Cadastro de Detentos'
}

# set_selection TEXT: TEXT becomes the X11 primary selection, held by xsel (which ends by itself
# when another program takes the selection).
set_selection() {
    printf '%s' "$1" | xsel --primary --input --nodetach &
    STARTED+=($!)
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        [[ "$(timeout 5 xsel --primary --output)" == "$1" ]] && return 0
        sleep 0.1
    done
    fail "xsel did not take the primary selection"
}

# middle_click X Y: the middle button at the form's client coordinates: pastes the primary
# selection where the click puts the cursor. middle_click_at WINDOW X Y: the same in WINDOW.
middle_click() {
    middle_click_at "$FORM" "$1" "$2"
}
middle_click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 2
}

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

# on_screen WINDOW WHAT: the window with its frame (title bar, borders) lies on the screen.
on_screen() {
    local info screen x y w h
    screen=$(xwininfo -root | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w, h}')
    info=$(xwininfo -frame -id "$1")
    x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    w=$(awk '/^  Width:/ {print $2}' <<<"$info")
    h=$(awk '/^  Height:/ {print $2}' <<<"$info")
    read -r sw sh <<<"$screen"
    ((x >= 0 && y >= 0 && x + w <= sw && y + h <= sh)) ||
        fail "$2 at $x,$y (${w}x$h with its frame) is not on the ${sw}x$sh screen"
}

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

# set_clipboard TEXT: TEXT becomes the X clipboard, owned by xclip (another program, as a
# spreadsheet would be).
set_clipboard() {
    printf '%s' "$1" | xclip -selection clipboard -quiet -in >/dev/null 2>&1 &
    STARTED+=($!)
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        # (the x keeps a closing line break from the command substitution)
        [[ "$(timeout 5 xclip -selection clipboard -out 2>/dev/null && echo x)" == "${1}x" ]] && return 0
        sleep 0.1
    done
    fail "xclip did not take the clipboard"
}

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

close_orvanto() {
    activate "$MENU"
    xdotool key alt+F4 # through openbox: the close box's request
    wait_exit "$ORVANTO_PID" Orvanto
}

# ---- Quelbrin: one user ----------------------------------------------------------------------------
QUELBRIN_PID=""
start_quelbrin() {
    "$QUELBRIN" >"$TMP/quelbrin.log" 2>&1 &
    QUELBRIN_PID=$!
    STARTED+=("$QUELBRIN_PID")
    USER_FORM=$(wait_window '^Cadastrar Usu')
    activate "$USER_FORM"
}

register_user() {
    local login="$1" name="$2" password="$3" # $4: "again" after an earlier registration
    activate "$USER_FORM"
    if [[ "${4:-}" == again ]]; then
        # "&Limpar" empties the three fields (the focus stays where it was), then a click into
        # the login field (16, 40 on the form, 121 x 21).
        xdotool key alt+l
        xdotool mousemove --window "$USER_FORM" 70 50 click 1
    fi
    LC_ALL=C.UTF-8 xdotool type --delay 30 "$login" # the focus starts in edtLogin
    xdotool key Tab
    LC_ALL=C.UTF-8 xdotool type --delay 30 "$name"
    xdotool key Tab
    LC_ALL=C.UTF-8 xdotool type --delay 30 "$password"
    xdotool key alt+c
    answer_box Quelbrin
    [[ "$(db_value "select nome from ostravel.usuario where login = :'v1'" "$login")" == "$name" ]] ||
        fail "user $login was not stored"
    [[ "$(db_value "select pgcrypto.crypt(:'v1', senha_hash) = senha_hash from ostravel.usuario where login = :'v2'" "$password" "$login")" == t ]] ||
        fail "the stored hash of $login does not verify the typed password"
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

# close_quelbrin [KEYS]: by the close box (Alt+F4 through openbox) or by the keys given.
close_quelbrin() {
    activate "$USER_FORM"
    xdotool key "${1:-alt+F4}"
    wait_exit "$QUELBRIN_PID" Quelbrin
}

# Neither Esc nor Enter closes the main window (which would end the program) or presses a button.
keys_press_nothing() {
    activate "$USER_FORM"
    local key
    for key in Escape Return Escape; do
        xdotool key "$key"
    done
    # A round trip through the program: a further key that it must handle (Tab) and the window
    # still there and active afterwards.
    xdotool key Tab
    activate "$USER_FORM"
    kill -0 "$QUELBRIN_PID" 2>/dev/null || fail "Quelbrin ended on Esc or Enter"
    # A pressed button would have opened a message box: the form must be the only window.
    local windows
    windows=$(xdotool search --onlyvisible --pid "$QUELBRIN_PID" 2>/dev/null | sort -u)
    [[ "$windows" == "$USER_FORM" ]] || fail "Esc or Enter opened a window: $windows"
}

# window_class_is WINDOW CLASS: the class part of WM_CLASS, which a menu entry's StartupWMClass
# must name.
window_class_is() {
    local class
    class=$(xprop -id "$1" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
    [[ "$class" == "$2" ]] || fail "the window's class is '$class', not '$2'"
}

# window_has_icon WINDOW: the window carries a 48x48 icon (_NET_WM_ICON), the package's.
window_has_icon() {
    xprop -id "$1" _NET_WM_ICON >"$TMP/icon" 2>&1 || true
    grep -q 'Icon (48 x 48)' "$TMP/icon" || fail "the window has no 48x48 icon: $(head -c 200 "$TMP/icon")"
}

# The AT-SPI registry on the test's session bus; the programs started afterwards expose their
# windows there.
start_accessibility() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$TMP/atspi.log" 2>&1 &
    STARTED+=($!)
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

case "$MODE" in
accessibility)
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
    ;;
installed)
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
    ;;
windows)
    # The Windows build under Wine (ORVANTO and QUELBRIN start the .exe files through
    # tests/windows/smoke.sh): the location form by its button, a location stored through Wine's
    # ODBC; a user whose hash the server's crypt() verifies.
    start_orvanto
    register_location "$(unique_number)" "Ala Wine ç"
    close_orvanto
    start_quelbrin
    register_user "wine$(unique_number)" "Graça Wine" "pw ç1"
    close_quelbrin alt+s
    ;;
orvanto)
    start_orvanto
    register_location "$(unique_number)" "Ala Smoke ç"
    long_message_box
    close_orvanto
    ;;
quelbrin)
    start_quelbrin
    register_user "smoke$(unique_number)" "Graça Smoke" "pw ç1"
    register_user "smoke$(unique_number)" "Ana Smoke" "outra" again
    keys_press_nothing
    close_quelbrin
    start_quelbrin
    register_user "smoke$(unique_number)" "Rui Smoke" "pw" # a new program: focus in the login
    close_quelbrin alt+s                                   # "&Sair"
    ;;
forms)
    seed_locations
    start_orvanto
    register_cell
    register_sector
    register_inmate
    close_orvanto
    ;;
paste)
    seed_locations
    start_orvanto
    register_cell
    paste_into_inmate
    close_orvanto
    ;;
clerk)
    seed_locations
    start_orvanto
    register_cell
    clerk_inmate
    sector_from_open_list
    close_orvanto
    start_quelbrin
    user_long_paste
    close_quelbrin
    ;;
slips)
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
    ;;
locale)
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
    ;;
both)
    start_orvanto
    start_quelbrin
    register_user "both$(unique_number)" "Ana Ambos" "s3nha"
    register_location "$(unique_number)" "Ala Ambos"
    register_user "both$(unique_number)" "Rui Ambos" "outra" again
    close_quelbrin
    close_orvanto
    ;;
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
*)
    fail "unknown mode"
    ;;
esac
echo "smoke ($MODE): passed"
