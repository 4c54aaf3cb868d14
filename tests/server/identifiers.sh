#!/usr/bin/env bash
# Logins and RGs that would pass for others are refused by splogin and spcaddetento, each naming
# the character and why; texts are stored in normalisation form C, so that one typed with a
# combining accent is the one already stored. The rule's data: the general categories of the
# server side are Python's, every code point, and the function that writes them gives the file.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

add_location_staff_cell
K=$(unique_number)
FICHA="select spcadfichapsico('Primário', 'Solteiro', 'Nada consta', 'Pais');"
inmate() { # RG (SQL text)
    echo "begin; $FICHA select spcaddetento($1, 'Nome', 'Vulgo', 'M', '1990-05-17', 'Recife', 'Pai', 'Mãe'," \
        "'2021-03-02', NULL, 'Resp', 'Cond', 70.5, 1.75, 'Parda', 'T', 'Castanhos', 'Preto Curto', 'Pedreiro', 2," \
        "'Sinal', 'Nenhuma', $C); commit;"
}
INVISIBLE='caractere de formatação, que não se vê'
MARK='marca que se combina com o caractere anterior'
SCRIPT='de outra escrita que não a latina'
SIGN="só letras latinas, algarismos, espaço, '.', '-' e '_'"

# What follows 'ana' in a login, and 'R' in an RG (a line or paragraph separator at the end would
# be refused as a blank at the end) | the code point the refusal names | why.
while IFS='|' read -r text code why; do
    expect_equal "login ana + $text" "23514: O login do usuário não pode conter o caractere U+$code ($why)." \
        "$(app_error <<<"select splogin(E'ana$text', 'Nome $K', '$HASH_ABC')")"
    expect_equal "RG R + $text" "23514: O RG do detento não pode conter o caractere U+$code ($why)." \
        "$(app_error <<<"$(inmate "E'R$text'")")"
done <<CASES
\\u034F|034F|$MARK
\\u061C|061C|$INVISIBLE
\\u115F|115F|$SCRIPT
\\u3164|3164|$SCRIPT
\\uFFA0|FFA0|$SCRIPT
\\u2800|2800|$SIGN
\\uFE0F|FE0F|$MARK
\\u180B|180B|$MARK
\\u17B4|17B4|$MARK
\\U000E0061|E0061|$INVISIBLE
\\uFFF9|FFF9|$INVISIBLE
\\U0001D173|1D173|$INVISIBLE
\\u200D|200D|$INVISIBLE
\\u00A0|00A0|espaço especial
\\u2028x|2028|separador de linha
\\u2029x|2029|separador de parágrafo
\\uE000|E000|caractere de uso privado
\\u0378|0378|código sem caractere no Unicode
\\u20DD|20DD|marca que envolve o caractere anterior
\\u001B|001B|caractere de controle
\\u0430|0430|$SCRIPT
\\u03BF|03BF|$SCRIPT
\\u0661|0661|$SCRIPT
\\uFF41|FF41|variante de 'a'
\\uFF11|FF11|variante de '1'
\\u00AA|00AA|variante de 'a'
\\uFB01|FB01|variante de 'fi'
\\u2160|2160|variante de 'I'
\\u02BC|02BC|$SCRIPT
@|0040|$SIGN
''|0027|$SIGN
/|002F|$SIGN
CASES
expect_equal "a login of two U+3164 alone" "23514: O login do usuário não pode conter o caractere U+3164 ($SCRIPT)." \
    "$(app_error <<<"select splogin(E'\\u3164\\u3164', 'Nome $K', '$HASH_ABC')")"
expect_equal "an RG of two U+3164 alone" "23514: O RG do detento não pode conter o caractere U+3164 ($SCRIPT)." \
    "$(app_error <<<"$(inmate "E'\\u3164\\u3164'")")"
expect_equal "none of the refused calls stored a row" "0|0" \
    "$(admin_sql -c "select (select count(*) from usuario where nome = 'Nome $K'),
                            (select count(*) from detento where numcela = $C)")"

# Accepted: the letters of Portuguese and of other languages of the Latin script, digits and the
# few marks, precomposed; the same text with its accents combining is the same login or RG.
while IFS='|' read -r what login rg; do
    expect_equal "accepted: $what" "" \
        "$(app_error <<<"select splogin(E'$login', 'Nome $K', '$HASH_ABC'); $(inmate "E'$rg'")")"
done <<CASES
accents of Portuguese|joão.açaí-$K|Ç$((K % 100000))
letters of other Latin languages|łøßđ_ħœ$K|Ø$((K % 100000))
CASES
N=$((K % 10000))
expect_equal "a login typed precomposed" "" "$(app_error <<<"select splogin(E'an\\u00E1$K', 'Ana', '$HASH_ABC')")"
expect_equal "the same login typed decomposed is a duplicate" \
    "23505: Já existe um usuário com o login 'aná$K'." \
    "$(app_error <<<"select splogin(E'ana\\u0301$K', 'Ana', '$HASH_ABC')")"
expect_equal "a login typed decomposed first is stored in form C" "" \
    "$(app_error <<<"select splogin(E'bia\\u0301$K', 'Bia', '$HASH_ABC')")"
expect_equal "then the same login precomposed is a duplicate" \
    "23505: Já existe um usuário com o login 'biá$K'." \
    "$(app_error <<<"select splogin(E'bi\\u00E1$K', 'Bia', '$HASH_ABC')")"
expect_equal "an RG typed decomposed" "" "$(app_error <<<"$(inmate "E'E\\u0301$N'")")"
expect_equal "the same RG precomposed is a duplicate" "23505: Já existe um detento com o RG 'É$N'." \
    "$(app_error <<<"$(inmate "E'\\u00C9$N'")")"
expect_equal "each stored once, in form C" "aná$K|biá$K|É$N" \
    "$(admin_sql -c "select string_agg(v, '|' order by v) from (
                       select login from usuario where login like '%$K' and login ~ '^(an|bi)'
                       union all select rg from detento where rg in ('É$N', E'E\\u0301$N')) t(v)")"

# Names keep their free text, in form C: a location, a sector, a user, an inmate and its parents.
expect_equal "names sent decomposed" "" "$(app_error <<SQL
select spcadlocalizacao($K, E'Pavilha\\u0303o');
select spcadsetor($K, E'Sau\\u0301de', '$K');
select splogin('c$K', E'Jose\\u0301', '$HASH_ABC');
begin; $FICHA
select spcaddetento('V$N', E'Joa\\u0303o', 'Vulgo', 'M', '1990-05-17', 'Recife', E'Cla\\u0301udio',
                    E'Ma\\u0301rcia', '2021-03-02', NULL, 'Resp', 'Cond', 70.5, 1.75, 'Parda', 'T',
                    'Castanhos', 'Preto Curto', 'Pedreiro', 2, 'Sinal', 'Nenhuma', $C);
commit;
SQL
)"
expect_equal "names stored in form C" "Pavilhão|Saúde|José|João|Cláudio|Márcia|t" \
    "$(admin_sql -c "select concat_ws('|', (select nome from localizacao where numlocaliz = $K),
                            (select nome from setor where numsetor = $K),
                            (select nome from usuario where login = 'c$K'),
                            d.nome, d.nome_pai, d.nome_mae,
                            d.nome is nfc normalized) from detento d where rg = 'V$N'")"

# The tables refuse what the functions would: a row written by hand breaks a constraint.
while IFS='|' read -r what sql; do
    out=$(admin_sql -c "$sql" 2>&1 >/dev/null || true)
    [[ "$out" == *"violates check constraint"* ]] && pass "the table refuses $what" ||
        fail "the table took $what: $out"
done <<CASES
a login with U+3164|insert into usuario (login, nome, senha_hash) values (E'ana\\u3164', 'Ana', '\$2a\$12\$x')
a login in form D|insert into usuario (login, nome, senha_hash) values (E'ana\\u0301', 'Ana', '\$2a\$12\$x')
a user's name in form D|insert into usuario (login, nome, senha_hash) values ('d$K', E'Jose\\u0301', '\$2a\$12\$x')
a staff RG with a Cyrillic letter|insert into funcionario (rg, nome) values (E'F\\u0430$K', 'Ana')
a staff name in form D|insert into funcionario (rg, nome) values ('G$K', E'Jose\\u0301')
a location's name in form D|insert into localizacao (numlocaliz, nome) values ($((K + 1)), E'Sau\\u0301de')
CASES

# The general categories: the server's function gives Python's for every code point, and the
# function's file is what scripts/unicode-categories writes.
SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
admin_sql -c "select string_agg(ostravel.categoria_unicode(c), '' order by c) from generate_series(0, 1114111) c" \
    >"$TEST_TMP/server-categories"
python3 -c 'import sys, unicodedata
sys.stdout.write("".join(unicodedata.category(chr(c)) for c in range(0x110000)) + "\n")' >"$TEST_TMP/python-categories"
cmp -s "$TEST_TMP/server-categories" "$TEST_TMP/python-categories" &&
    pass "the server's category of every code point is Python's" ||
    fail "the server's categories differ from Python's: $(cmp "$TEST_TMP/server-categories" "$TEST_TMP/python-categories")"
# The characters an identifier may hold: the server's and load-staff's are the same code points.
admin_sql -c "select string_agg(c::text, ',' order by c) from generate_series(1, 1114111) c
               where c not between 55296 and 57343 and ostravel.caractere_de_identificador(chr(c))" \
    >"$TEST_TMP/server-accepted"
python3 - "$SRC/server/ostravel-server" >"$TEST_TMP/command-accepted" <<'PY'
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("ostravel_server", sys.argv[1])
command = importlib.util.module_from_spec(importlib.util.spec_from_loader("ostravel_server", loader))
loader.exec_module(command)
print(",".join(str(c) for c in range(1, 0x110000)
               if not 0xD800 <= c <= 0xDFFF and command.identifier_character(chr(c))))
PY
cmp -s "$TEST_TMP/server-accepted" "$TEST_TMP/command-accepted" &&
    pass "load-staff takes in an RG the characters the server takes ($(tr ',' '\n' <"$TEST_TMP/server-accepted" | wc -l) code points)" ||
    fail "load-staff and the server differ on the characters of an identifier"
"$SRC/scripts/unicode-categories" "$TEST_TMP/categoria_unicode.sql"
cmp -s "$TEST_TMP/categoria_unicode.sql" "$SRC/server/postgresql/functions/categoria_unicode.sql" &&
    pass "functions/categoria_unicode.sql is what scripts/unicode-categories writes" ||
    fail "functions/categoria_unicode.sql differs from what scripts/unicode-categories writes: run it"
finish
