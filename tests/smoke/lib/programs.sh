# shellcheck shell=bash
# The rounds several smoke modes share: the database read back, Orvanto and Quelbrin started and
# closed, a location, a cell, a sector, an inmate and a user registered. Sourced by smoke.sh.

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

# close_quelbrin [KEYS]: by the close box (Alt+F4 through openbox) or by the keys given.
close_quelbrin() {
    activate "$USER_FORM"
    xdotool key "${1:-alt+F4}"
    wait_exit "$QUELBRIN_PID" Quelbrin
}
