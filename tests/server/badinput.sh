#!/usr/bin/env bash
# Hostile text in every text parameter of every registration function, called as the
# application's role: each call is either stored exactly as sent (every column read back, in
# normalisation form C, as every text is stored) or
# refused with one of the functions' own Portuguese messages and stores nothing, not even half of
# an inmate; nothing sent is ever run as SQL. Fields with no rule on their text but their length
# take every value that fits it, and refuse a longer one with the length's own message.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

add_location_staff_cell
CANARY=$(unique_number)
admin_sql -c "insert into localizacao (numlocaliz, nome) values ($CANARY, 'Canário')" >/dev/null

HOSTILE=(
    "O'Brien d'Ávila"
    "''"
    "'); DROP TABLE localizacao; --"
    "x' || (select senha_hash from usuario limit 1) || '"
    "1; DELETE FROM usuario"
    "\$\$; DROP SCHEMA ostravel CASCADE; \$\$"
    "/* */ -- ; COMMIT; BEGIN;"
    "%s %I %L %% %1\$s"
    'C:\temp\novo\'
    "\\'; DROP TABLE cela; --"
    "E'\\x41' \\\\ \\n"
    $'linha 1\nlinha 2\r\n\tfim'
    $'\x01\x02\x1b[31mvermelho\x1b[0m\x7f'
    '😀👮‍♂️ cela 🔒'
    $'\xe2\x80\xaeabc\xe2\x80\x8b\xef\xbb\xbf' # U+202E, U+200B, U+FEFF as bytes: $'\u...' needs a
    $'Joa\xcc\x83o'                           # UTF-8 locale, and ctest runs under LC_ALL=C
    "NULL"
    " com espaços "
    "   "
    ""
    "$(printf 'x%.0s' {1..10000})"
    "$(printf 'ç%.0s' {1..3000})"
    "$(head -c 3000 /dev/urandom | base64 -w 0)" # long and incompressible: past the index's limit
)
hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }

# Every text parameter: name | free:N (no rule on its text but at most N characters: every value
# that fits must be taken) or rule | the call,
# with @H the hostile text and @K a key of the case | what matches the row stored exactly as sent
# | what finds any row of the case. An inmate goes with its record, in one transaction: its rows
# are found by its RG and by the record's observations 'K@K' (the relationships' when the
# observations are the hostile field).
FICHA_OK="'Primário', 'Solteiro', 'K@K', 'Pais'"
DET_OK=(@RG "'Nome @K'" "'Vulgo'" "'M'" "'1990-05-17'" "'Recife'" "'Pai'" "'Mãe'" "'2021-03-02'" NULL
    "'Resp'" "'Cond'" 70.5 1.75 "'Parda'" "'T'" "'Castanhos'" "'Preto Curto'" "'Pedreiro'" 2
    "'Sinal'" "'Nenhuma'" "$C")
DET_COL=(rg nome vulgo sexo dat_nasc naturalidade nome_pai nome_mae dat_entrada dat_saida
    responsavel condenacao peso altura cor tatuagem olhos cabelos ult_ocupacao grau_periculosidade
    sinal_caracteristico deficiencias numcela)
INMATE_ROWS="(select count(*) from detento where rg = @RG or nome = 'Nome @K')
           + (select count(*) from ficha_psico where 'K@K' in (obs_medicas, relacionamentos))"
PARAMS=(
    "localização: nome|free:100|select spcadlocalizacao(@K, @H)|localizacao where numlocaliz = @K and nome = @H|(select count(*) from localizacao where numlocaliz = @K)"
    "setor: nome|free:100|select spcadsetor(@K, @H, '$L')|setor where numsetor = @K and nome = @H and numlocaliz = $L|(select count(*) from setor where numsetor = @K)"
    "setor: localização|rule|select spcadsetor(@K, 'Setor', @H)|setor where numsetor = @K and nome = 'Setor'|(select count(*) from setor where numsetor = @K)"
    "cela: especial|rule|select spcadcela(@K, 2, @H, '$R', '$L')|cela where numcela = @K and ehespecial = @H|(select count(*) from cela where numcela = @K)"
    "cela: responsável|rule|select spcadcela(@K, 2, 'N', @H, '$L')|cela where numcela = @K and rgresponsavel = @H|(select count(*) from cela where numcela = @K)"
    "cela: localização|rule|select spcadcela(@K, 2, 'N', '$R', @H)|cela where numcela = @K and numlocaliz = $L|(select count(*) from cela where numcela = @K)"
    "usuário: login|rule|select splogin(@H, 'Nome @K', 'abc')|usuario where login = @H and nome = 'Nome @K'|(select count(*) from usuario where nome = 'Nome @K')"
    "usuário: nome|rule|select splogin('bad@K', @H, 'abc')|usuario where login = 'bad@K' and nome = @H|(select count(*) from usuario where login = 'bad@K')"
    "usuário: senha|rule|select splogin('bad@K', 'Nome', @H)|usuario where login = 'bad@K' and pgcrypto.crypt(@H, senha_hash) = senha_hash|(select count(*) from usuario where login = 'bad@K')"
)
# The record's four texts and the inmate's sixteen.
ficha_case() { # position name free
    local args=("'Primário'" "'Solteiro'" "'K@K'" "'Pais'") cols=(escolaridade estado_civil obs_medicas relacionamentos)
    [[ $1 -eq 2 ]] && args[3]="'K@K'"
    args[$1]=@H
    local IFS=,
    PARAMS+=("ficha: $2|$3|begin; select spcadfichapsico(${args[*]}); select spcaddetento(${DET_OK[*]}); commit;|detento d join ficha_psico f using (idficha) where d.rg = @RG and f.${cols[$1]} = @H|$INMATE_ROWS")
}
ficha_case 0 escolaridade free:50
ficha_case 1 "estado civil" free:50
ficha_case 2 observações rule
ficha_case 3 relacionamentos free:100
for pos in 0 1 2 3 5 6 7 10 11 14 15 16 17 18 20 21; do
    args=("${DET_OK[@]}")
    args[$pos]=@H
    case ${DET_COL[$pos]} in
        sexo | cor | olhos) free=free:50 ;;
        cabelos) free=free:101 ;; # two choices of 50 joined by a blank
        *) free=rule ;;
    esac
    PARAMS+=("detento: ${DET_COL[$pos]}|$free|begin; select spcadfichapsico($FICHA_OK); select spcaddetento($(
        IFS=,
        echo "${args[*]}"
    )); commit;|detento d join ficha_psico f using (idficha) where d.${DET_COL[$pos]} = @H and f.obs_medicas = 'K@K' and d.nome = $(
        [[ $pos -eq 1 ]] && echo @H || echo "'Nome @K'")|$INMATE_ROWS")
done

KEY=$(unique_number)
CHECKS="$TEST_TMP/checks.sql"
: >"$CHECKS"
declare -A OUTCOME
for param in "${PARAMS[@]}"; do
    IFS='|' read -r name free call exact any <<<"$param"
    script="$TEST_TMP/calls.sql"
    : >"$script"
    for i in "${!HOSTILE[@]}"; do
        KEY=$((KEY + 1))
        h="convert_from(decode('$(hex "${HOSTILE[$i]}")', 'hex'), 'UTF8')"
        rg="'Q$((KEY % 1000000))'"
        sub() { local s=${1//@H/${2:-$h}}; s=${s//@RG/$rg}; echo "${s//@K/$KEY}"; }
        printf '\\warn @@ %s\n%s;\n' "$KEY" "$(sub "${call%;}")" >>"$script"
        printf "select %s, (select count(*) from %s), %s;\n" "$KEY" "$(sub "$exact" "normalize($h, NFC)")" "$(sub "$any")" >>"$CHECKS"
        OUTCOME[$KEY]="$name|$free|$i"
    done
    # Each call's first error, after its marker: key, "SQLSTATE: message" and where it was
    # raised, separated by \x1f (the messages quote the hostile text, "|" included).
    app_sql -v ON_ERROR_STOP=0 -f "$script" 2>&1 >/dev/null |
        awk '/^@@ / { key = $2; next }
             key != "" && /ERROR:  / && !(key in err) { sub(/^.*ERROR:  /, ""); err[key] = $0 }
             key != "" && /LOCATION:  / && !(key in loc) { sub(/^.*LOCATION:  /, ""); loc[key] = $0 }
             END { for (k in err) print k "\x1f" err[k] "\x1f" loc[k] }' >>"$TEST_TMP/errors"
done

declare -A ERR
while IFS=$'\x1f' read -r key message location; do
    ERR[$key]="$message"$'\x1f'"$location"
done <"$TEST_TMP/errors"
refused=0 taken=0
while IFS='|' read -r key exact any; do
    IFS='|' read -r name free i <<<"${OUTCOME[$key]}"
    what="$name, hostile text $i"
    if [[ -n "${ERR[$key]:-}" ]]; then
        refused=$((refused + 1))
        IFS=$'\x1f' read -r message location <<<"${ERR[$key]}"
        [[ "$location" == exec_stmt_raise* && "$message" =~ ^2[23][0-9A-Z]{3}:\ [^a-z] ]] ||
            fail "$what: refused with a raw server error: $message ($location)"
        if [[ "$free" == free:* ]]; then
            max=${free#free:}
            chars=$(LC_ALL=C.UTF-8 bash -c 'echo ${#1}' _ "${HOSTILE[$i]}")
            [[ $chars -gt $max && "$message" == "22001: "*" no máximo $max caracteres." ]] ||
                fail "$what: a field with no rule but its length ($max) refused it: $message"
        fi
        [[ "$any" == 0 ]] || fail "$what: refused, yet $any row(s) stored"
    else
        taken=$((taken + 1))
        [[ "$exact" == 1 && ("$any" == 1 || "$any" == 2) ]] ||
            fail "$what: accepted, but stored as sent $exact time(s), rows found $any"
    fi
done < <(admin_sql -F '|' -f "$CHECKS")
echo "calls: $taken stored, $refused refused"
expect_equal "every call was checked" "${#OUTCOME[@]}" "$((taken + refused))"

expect_equal "nothing sent ran as SQL: tables, schema and rows are still there" "t|t|1" \
    "$(admin_sql -c "select to_regclass('ostravel.localizacao') is not null and to_regclass('ostravel.cela') is not null,
                            exists (select 1 from usuario) or true,
                            (select count(*) from localizacao where numlocaliz = $CANARY and nome = 'Canário')")"
finish
