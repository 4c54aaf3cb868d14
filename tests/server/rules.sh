#!/usr/bin/env bash
# Every rule of the registration functions refuses a breaking call with its SQLSTATE and its
# Portuguese message, and stores nothing.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Rows this test's cases refer to, with keys of its own: location L, staff R, cell C, and
add_location_staff_cell
S=$(unique_number)     # a sector in L
NOLOC=$(unique_number) # numbers that exist nowhere
NOCELL=$(unique_number)
D="D$((C % 1000000))"  # an inmate (RG, at most 7)
D2="E$((C % 1000000))" # an RG no inmate has
D3="F$((C % 100000))"  # a shorter one, with room for a blank
U="u$L"                # a user
admin_sql >/dev/null -c "insert into setor (numsetor, nome, numlocaliz) values ($S, 'Setor de teste', $L)"
FICHA="select spcadfichapsico('Primário', 'Solteiro', 'Nada consta', 'Pais');"
# A psychological record and then spcaddetento with the fields that the cases vary, in one
# transaction.
detento() { # rg birth entry exit tattoo cell [weight height grade]
    echo "begin; $FICHA select spcaddetento('$1', 'Nome', 'Vulgo', 'M', $2, 'Recife', 'Pai', 'Mãe', $3, $4," \
        "'Resp', 'Cond', ${7:-70.5}, ${8:-1.75}, 'Parda', '$5', 'Castanhos', 'Preto Curto', 'Pedreiro', ${9:-2}," \
        "'Sinal', 'Nenhuma', $6); commit;"
}
OK_BIRTH="'1990-05-17 00:00:00'"
OK_ENTRY="'2021-03-02 00:00:00'"
app_sql >/dev/null <<<"$(detento "$D" "$OK_BIRTH" "$OK_ENTRY" NULL T1 "$C") select splogin('$U', 'Usuário', '$HASH_ABC');"

HASH_2Y="\$2y\$${HASH_ABC:4}"                                          # another prefix
HASH_COST10='$2b$10$.FauKYYNISrDsYZ1Zrkk8O1IzHmKwfD4/pmvJPW21Zi7Ct/YdZAFq' # another cost
CLEAR_REFUSED='A senha deve chegar ao servidor como hash bcrypt ($2a$ ou $2b$, custo 12), nunca em claro.'
LONG101=$(printf 'x%.0s' {1..101})
LONG51="v$L$(printf 'x%.0s' {1..60})"
LONG3000="v$L$(printf 'x%.0s' {1..3000})" # past what the login's index takes
FUTURE="(localtimestamp + interval '1 day')::timestamp(0)"
# The RGs and logins of the cases below that must be refused: a character that does not show, or
# a blank that is not the plain space, anywhere in them.
D4="G$((C % 100000))"
INVISIBLE="detento where numcela = $C and rg <> '$D' union all
          select 1 from usuario where login like 'w$L%'"
# The rows that the refused calls below would have stored.
STORED="select count(*) from (
          select 1 from localizacao where numlocaliz = $NOLOC union all
          select 1 from setor where numsetor = $NOLOC union all
          select 1 from cela where numcela = $NOCELL union all
          select 1 from setor where numsetor = -$NOLOC union all
          select 1 from cela where numcela = -$NOCELL union all
          select 1 from localizacao where numlocaliz = -$NOLOC union all
          select 1 from usuario where login in ('v$L', ' v$L', 'v$L ', ' ', E'\\tv$L', '$LONG51') union all
          select 1 from usuario where nome = 'Nome $L' union all
          select 1 from detento where rg in ('$D2', '12345678', ' $D3', '$D3 ', E'\\t$D3') union all
          select 1 from $INVISIBLE union all
          select 1 from ficha_psico where obs_medicas like 'xxxxxxxxxx%') r"

while IFS='|' read -r state message sql; do
    expect_equal "$message" "$state: $message" "$(app_error <<<"$sql")"
done <<CASES
23505|Já existe uma localização com o número $L.|select spcadlocalizacao($L, 'Outro')
23502|O número da localização é obrigatório.|select spcadlocalizacao(NULL, 'Outro')
23502|O nome da localização é obrigatório.|select spcadlocalizacao($NOLOC, NULL)
23505|Já existe um setor com o número $S.|select spcadsetor($S, 'Outro', '$L')
23503|Não existe localização com o número $NOLOC.|select spcadsetor($NOLOC, 'Outro', '$NOLOC')
23505|Já existe uma cela com o número $C.|select spcadcela($C, 2, 'N', '$R', '$L')
23503|Não existe localização com o número $NOLOC.|select spcadcela($NOCELL, 2, 'N', '$R', '$NOLOC')
23503|Não existe funcionário com o RG 'ninguém'.|select spcadcela($NOCELL, 2, 'N', 'ninguém', '$L')
23514|A marca de cela especial deve ser 'S' ou 'N'.|select spcadcela($NOCELL, 2, 'X', '$R', '$L')
23514|A marca de cela especial deve ser 'S' ou 'N'.|select spcadcela($NOCELL, 2, 's', '$R', '$L')
23514|A marca de cela especial deve ser 'S' ou 'N'.|select spcadcela($NOCELL, 2, NULL, '$R', '$L')
23514|A capacidade da cela deve ser maior que zero.|select spcadcela($NOCELL, 0, 'S', '$R', '$L')
23514|A capacidade da cela deve ser maior que zero.|select spcadcela($NOCELL, -3, 'S', '$R', '$L')
23514|A capacidade da cela deve ser maior que zero.|select spcadcela($NOCELL, NULL, 'S', '$R', '$L')
23505|Já existe um usuário com o login '$U'.|select splogin('$U', 'Outro', '$HASH_XYZ')
23514|O login do usuário é obrigatório.|select splogin('', '', '')
23514|A senha do usuário é obrigatória.|select splogin('v$L', 'Nome', '')
23514|$CLEAR_REFUSED|select splogin('v$L', 'Nome', 'abc')
23514|$CLEAR_REFUSED|select splogin('v$L', 'Nome', '$HASH_2Y')
23514|$CLEAR_REFUSED|select splogin('v$L', 'Nome', '$HASH_COST10')
23514|$CLEAR_REFUSED|select splogin('v$L', 'Nome', '${HASH_ABC}x')
23514|$CLEAR_REFUSED|select splogin('v$L', 'Nome', '${HASH_ABC:0:59}')
23514|$CLEAR_REFUSED|select splogin('v$L', 'Nome', '${HASH_ABC:0:59}-')
22001|O nome do usuário deve ter no máximo 100 caracteres.|select splogin('v$L', '$LONG101', 'abc')
22001|As observações médicas devem ter no máximo 100 caracteres.|select spcadfichapsico('a', 'b', '$LONG101', 'c')
23505|Já existe um detento com o RG '$D'.|$(detento "$D" "$OK_BIRTH" "$OK_ENTRY" NULL T2 "$C")
23503|Não existe cela com o número $NOCELL.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T3 "$NOCELL")
23502|O RG do detento é obrigatório.|$(detento "" "$OK_BIRTH" "$OK_ENTRY" NULL T4 "$C")
22001|O RG do detento deve ter no máximo 7 caracteres.|$(detento "12345678" "$OK_BIRTH" "$OK_ENTRY" NULL T5 "$C")
22001|A tatuagem deve ter no máximo 7 caracteres.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL 12345678 "$C")
23502|A data de nascimento é obrigatória.|$(detento "$D2" NULL "$OK_ENTRY" NULL T6 "$C")
23502|A data de entrada é obrigatória.|$(detento "$D2" "$OK_BIRTH" NULL NULL T7 "$C")
23514|A data de saída não pode ser anterior à data de entrada.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" "'2021-03-01 23:59:59'" T8 "$C")
23514|O número da localização não pode ser negativo.|select spcadlocalizacao(-$NOLOC, 'Outro')
23514|O número do setor não pode ser negativo.|select spcadsetor(-$NOLOC, 'Outro', '$L')
23514|O número da cela não pode ser negativo.|select spcadcela(-$NOCELL, 2, 'N', '$R', '$L')
23514|O login do usuário é obrigatório.|select splogin(' ', 'Nome $L', 'abc')
23514|O login do usuário é obrigatório.|select splogin(E'\\t \\n', 'Nome $L', 'abc')
23514|O login do usuário não pode começar nem terminar com espaços.|select splogin(' v$L', 'Nome $L', 'abc')
23514|O login do usuário não pode começar nem terminar com espaços.|select splogin('v$L ', 'Nome $L', 'abc')
23514|O login do usuário não pode começar nem terminar com espaços.|select splogin(E'\\tv$L', 'Nome $L', 'abc')
22001|O login do usuário deve ter no máximo 50 caracteres.|select splogin('$LONG51', 'Nome $L', 'abc')
22001|O login do usuário deve ter no máximo 50 caracteres.|select splogin('$LONG3000', 'Nome $L', 'abc')
23514|O RG do detento não pode começar nem terminar com espaços.|$(detento " $D3" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C")
23514|O RG do detento não pode começar nem terminar com espaços.|$(detento "$D3 " "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C")
23514|O RG do detento não pode começar nem terminar com espaços.|$(detento $'\t'"$D3" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C")
23514|A data de nascimento não pode ser posterior à data de entrada.|$(detento "$D2" "'2021-03-02 00:00:01'" "$OK_ENTRY" NULL T9 "$C")
23514|A data de nascimento não pode estar no futuro.|$(detento "$D2" "$FUTURE" "$FUTURE" NULL T9 "$C")
23514|A data de nascimento deve ser uma data do calendário.|$(detento "$D2" "'infinity'" "'infinity'" NULL T9 "$C")
23514|A data de nascimento deve ser uma data do calendário.|$(detento "$D2" "'-infinity'" "$OK_ENTRY" NULL T9 "$C")
23514|A data de entrada deve ser uma data do calendário.|$(detento "$D2" "$OK_BIRTH" "'infinity'" NULL T9 "$C")
23514|A data de entrada deve ser uma data do calendário.|$(detento "$D2" "$OK_BIRTH" "'-infinity'" NULL T9 "$C")
23514|A data de saída deve ser uma data do calendário.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" "'infinity'" T9 "$C")
23514|A data de saída deve ser uma data do calendário.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" "'-infinity'" T9 "$C")
23514|A data de nascimento não pode ser anterior a 01/01/1900.|$(detento "$D2" "'1899-12-31 23:59:59'" "$OK_ENTRY" NULL T9 "$C")
23514|A data de nascimento não pode ser anterior a 01/01/1900.|$(detento "$D2" "'0001-01-01'" "$OK_ENTRY" NULL T9 "$C")
23514|A data de entrada não pode estar mais de um dia no futuro.|$(detento "$D2" "$OK_BIRTH" "localtimestamp + interval '1 day 1 second'" NULL T9 "$C")
23514|A data de entrada não pode estar mais de um dia no futuro.|$(detento "$D2" "$OK_BIRTH" "'9999-12-31'" "'9999-12-31'" T9 "$C")
23514|O grau de periculosidade deve ser de 1 a 4.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 1.7 0)
23514|O grau de periculosidade deve ser de 1 a 4.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 1.7 5)
23514|O grau de periculosidade deve ser de 1 a 4.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 1.7 -2147483648)
23514|O login do usuário não pode conter o caractere U+00A0 (espaço especial).|select splogin(E'w$L\\u00A0', 'Nome $L', 'abc')
23514|O login do usuário não pode conter o caractere U+200B (caractere de formatação, que não se vê).|select splogin(E'w$L\\u200B', 'Nome $L', 'abc')
23514|O login do usuário não pode conter o caractere U+2003 (espaço especial).|select splogin(E'w$L\\u2003x', 'Nome $L', 'abc')
23514|O login do usuário não pode conter o caractere U+000A (caractere de controle).|select splogin(E'w$L\\nx', 'Nome $L', 'abc')
23514|O login do usuário não pode conter o caractere U+0009 (caractere de controle).|select splogin(E'w$L\\tx', 'Nome $L', 'abc')
23514|O login do usuário não pode conter o caractere U+00AD (caractere de formatação, que não se vê).|select splogin(E'w$L\\u00ADx', 'Nome $L', 'abc')
23514|O login do usuário não pode conter o caractere U+202E (caractere de formatação, que não se vê).|select splogin(E'w$L\\u202Ex', 'Nome $L', 'abc')
23514|O login do usuário não pode conter o caractere U+FEFF (caractere de formatação, que não se vê).|select splogin(E'w$L\\uFEFFx', 'Nome $L', 'abc')
23514|O login do usuário não pode conter o caractere U+3000 (espaço especial).|select splogin(E'w$L\\u3000x', 'Nome $L', 'abc')
23514|O login do usuário não pode conter o caractere U+007F (caractere de controle).|select splogin(E'w$L\\x7Fx', 'Nome $L', 'abc')
23514|O login do usuário não pode conter o caractere U+0085 (caractere de controle).|select splogin(E'w$L\\u0085x', 'Nome $L', 'abc')
23514|O RG do detento não pode conter o caractere U+00A0 (espaço especial).|$(detento "$D4'||chr(160)||'" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C")
23514|O RG do detento não pode conter o caractere U+200B (caractere de formatação, que não se vê).|$(detento "G'||chr(8203)||'$((C % 10000))" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C")
23514|O RG do detento não pode conter o caractere U+2003 (espaço especial).|$(detento "G'||chr(8195)||'$((C % 10000))" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C")
23514|O RG do detento não pode conter o caractere U+000A (caractere de controle).|$(detento "G'||chr(10)||'$((C % 10000))" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C")
23514|O RG do detento não pode conter o caractere U+0009 (caractere de controle).|$(detento "G'||chr(9)||'$((C % 10000))" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C")
23514|O peso do detento deve ser um número finito.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" "'NaN'")
23514|O peso do detento deve ser um número finito.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" "'Infinity'")
23514|O peso do detento deve ser de 1 a 650 kg.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" -0.5)
23514|A altura do detento deve ser um número finito.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 "'-Infinity'")
23514|A altura do detento deve ser um número finito.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 "'NaN'")
23514|A altura do detento deve ser de 0,30 a 2,80 m.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 -1.7)
23514|O peso do detento deve ser de 1 a 650 kg.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 1e300)
23514|O peso do detento deve ser de 1 a 650 kg.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 0.99)
23514|O peso do detento deve ser de 1 a 650 kg.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 650.01)
23514|O peso do detento deve ser de 1 a 650 kg.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70500)
23514|A altura do detento deve ser de 0,30 a 2,80 m.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 1e6)
23514|A altura do detento deve ser de 0,30 a 2,80 m.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 0.29)
23514|A altura do detento deve ser de 0,30 a 2,80 m.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 2.81)
23514|A altura do detento deve ser de 0,30 a 2,80 m.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 175)
23514|A data de saída não pode ser posterior a 31/12/9999.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" "'294276-12-31'" T9 "$C")
23514|A data de saída não pode ser posterior a 31/12/9999.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" "'10000-01-01'" T9 "$C")
23502|O grau de periculosidade é obrigatório.|$(detento "$D2" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 1.7 NULL)
CASES

expect_equal "the refused calls stored nothing" "0" "$(admin_sql -c "$STORED")"

# The edges that stay accepted: the plain space inside a login or an RG, the first day of 1900,
# an entry within a day from now, the grades at both ends of the form's list.
while IFS='|' read -r what sql; do
    expect_equal "accepted: $what" "" "$(app_error <<<"$sql")"
done <<CASES
a plain space inside a login|select splogin('x$L ana', 'Nome', '$HASH_ABC')
a plain space inside an RG|$(detento "H $((C % 10000))" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C")
born on the first day of 1900|$(detento "I$((C % 100000))" "'1900-01-01 00:00:00'" "$OK_ENTRY" NULL T9 "$C")
an entry 23 hours from now|$(detento "J$((C % 100000))" "$OK_BIRTH" "localtimestamp + interval '23 hours'" NULL T9 "$C")
danger grade 1|$(detento "K$((C % 100000))" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 1.7 1)
danger grade 4|$(detento "L$((C % 100000))" "$OK_BIRTH" "$OK_ENTRY" NULL T9 "$C" 70 1.7 4)
CASES
# The ends of the ranges a person's measures and the forms' dates have, in a cell of their own; a
# weight and a height may be missing.
C2=$(unique_number)
admin_sql >/dev/null -c "insert into cela (numcela, capacidade, ehespecial, rgresponsavel, numlocaliz) values ($C2, 9, 'N', '$R', $L)"
while IFS='|' read -r what rg exit weight height; do
    expect_equal "accepted: $what" "" "$(app_error <<<"$(detento "$rg$((C2 % 100000))" "$OK_BIRTH" "$OK_ENTRY" "$exit" T9 "$C2" "$weight" "$height")")"
done <<CASES
the lightest weight and the shortest height|M|NULL|1|0.3
the heaviest weight and the tallest height|N|NULL|650|2.8
the last second of 9999 as exit date|O|'9999-12-31 23:59:59'|70|1.7
no weight nor height|P|NULL|NULL|NULL
CASES
expect_equal "the ends of the ranges are stored as sent" \
    "M$((C2 % 100000))|1|0.3|-|N$((C2 % 100000))|650|2.8|-|O$((C2 % 100000))|70|1.7|9999-12-31 23:59:59|P$((C2 % 100000))|-|-|-" \
    "$(admin_sql -c "select string_agg(concat_ws('|', rg, coalesce(peso::text, '-'), coalesce(altura::text, '-'),
                                                 coalesce(dat_saida::text, '-')), '|' order by rg)
                       from detento where numcela = $C2")"
expect_equal "the accepted edges are stored as sent" \
    "H $((C % 10000))|1990-05-17 00:00:00|2|I$((C % 100000))|1900-01-01 00:00:00|2|J$((C % 100000))|1990-05-17 00:00:00|2|K$((C % 100000))|1990-05-17 00:00:00|1|L$((C % 100000))|1990-05-17 00:00:00|4|x$L ana" \
    "$(admin_sql -c "select string_agg(concat_ws('|', rg, dat_nasc, grau_periculosidade), '|' order by rg)
                       || '|' || (select login from usuario where login = 'x$L ana')
                       from detento where numcela = $C and rg <> '$D'")"
finish
