#!/usr/bin/env bash
# A refusal by the registration functions' rules names the parameter it is about in its DETAIL,
# "recusa(PARAMETER)", which the client reads to put the focus on the field that fills it; a
# refusal about no single parameter says "recusa()".
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

add_location_staff_cell
NOLOC=$(unique_number)
NOCELL=$(unique_number)
D="P$((C % 1000000))"
U="p$L"
FICHA="select spcadfichapsico('Primário', 'Solteiro', 'Nada consta', 'Pais');"
detento() { # rg name birth entry exit weight height tattoo cell
    echo "begin; $FICHA select spcaddetento('$1', $2, 'Vulgo', 'M', $3, 'Recife', 'Pai', 'Mãe', $4, $5," \
        "'Resp', 'Cond', $6, $7, 'Parda', '$8', 'Castanhos', 'Preto Curto', 'Pedreiro', 2," \
        "'Sinal', 'Nenhuma', $9); commit;"
}
BIRTH="'1990-05-17'"
ENTRY="'2021-03-02'"
app_sql >/dev/null <<<"$(detento "$D" "'Nome'" "$BIRTH" "$ENTRY" NULL 70 1.7 T "$C") select splogin('$U', 'Usuário', '$HASH_ABC');"

# The DETAIL line of the error psql printed (empty when none).
detail() {
    local out
    out=$(app_sql 2>&1 >/dev/null <<<"$1") || true
    sed -n 's/^\(psql:[^ ]* \)\{0,1\}DETAIL:  //p' <<<"$out" | head -n 1
}

while IFS='|' read -r parameter sql; do
    expect_equal "$parameter: $sql" "recusa($parameter)" "$(detail "$sql")"
done <<CASES
numlocalizp|select spcadlocalizacao($L, 'Outro')
numlocalizp|select spcadlocalizacao(NULL, 'Outro')
numlocalizp|select spcadlocalizacao(-1, 'Outro')
nomelocalizp|select spcadlocalizacao($NOLOC, NULL)
numsetorp|select spcadsetor(NULL, 'Outro', '$L')
numsetorp|select spcadsetor(-1, 'Outro', '$L')
nomep|select spcadsetor($NOLOC, NULL, '$L')
numlocalizp|select spcadsetor($NOLOC, 'Outro', '$NOLOC')
numlocalizp|select spcadsetor($NOLOC, 'Outro', 'x1')
numlocalizp|select spcadsetor($NOLOC, 'Outro', '99999999999')
numlocalizp|select spcadsetor($NOLOC, 'Outro', NULL)
numcelap|select spcadcela($C, 2, 'N', '$R', '$L')
numcelap|select spcadcela(-1, 2, 'N', '$R', '$L')
capacidadep|select spcadcela($NOCELL, -3, 'N', '$R', '$L')
ehespecialp|select spcadcela($NOCELL, 2, 'X', '$R', '$L')
rgresponsavelp|select spcadcela($NOCELL, 2, 'N', 'ninguém', '$L')
localizacaop|select spcadcela($NOCELL, 2, 'N', '$R', '$NOLOC')
localizacaop|select spcadcela($NOCELL, 2, 'N', '$R', 'dez')
login|select splogin('$U', 'Outro', '$HASH_XYZ')
login|select splogin(' v$L', 'Nome', 'abc')
login|select splogin(' ', 'Nome', 'abc')
nome|select splogin('v$L', NULL, 'abc')
pass|select splogin('v$L', 'Nome', '')
pass|select splogin('v$L', 'Nome', '123456789')
obs_medicasp|select spcadfichapsico('a', 'b', '$(printf 'x%.0s' {1..101})', 'c')
rgp|$(detento "$D" "'Nome'" "$BIRTH" "$ENTRY" NULL 70 1.7 T "$C")
rgp|$(detento "12345678" "'Nome'" "$BIRTH" "$ENTRY" NULL 70 1.7 T "$C")
rgp|$(detento " Q1" "'Nome'" "$BIRTH" "$ENTRY" NULL 70 1.7 T "$C")
nomep|$(detento "Q1" NULL "$BIRTH" "$ENTRY" NULL 70 1.7 T "$C")
tatuagemp|$(detento "Q1" "'Nome'" "$BIRTH" "$ENTRY" NULL 70 1.7 Dragões😀 "$C")
dat_nascp|$(detento "Q1" "'Nome'" "'2021-03-03'" "$ENTRY" NULL 70 1.7 T "$C")
dat_entradap|$(detento "Q1" "'Nome'" "$BIRTH" NULL NULL 70 1.7 T "$C")
dat_saidap|$(detento "Q1" "'Nome'" "$BIRTH" "$ENTRY" "'2021-03-01'" 70 1.7 T "$C")
pesop|$(detento "Q1" "'Nome'" "$BIRTH" "$ENTRY" NULL -1 1.7 T "$C")
alturap|$(detento "Q1" "'Nome'" "$BIRTH" "$ENTRY" NULL 70 "'NaN'" T "$C")
numcelap|$(detento "Q1" "'Nome'" "$BIRTH" "$ENTRY" NULL 70 1.7 T "$NOCELL")
login|select splogin(E'v$L\\u00A0x', 'Nome', 'abc')
rgp|$(detento "Q'||chr(8203)||'1" "'Nome'" "$BIRTH" "$ENTRY" NULL 70 1.7 T "$C")
dat_nascp|$(detento "Q1" "'Nome'" "'-infinity'" "$ENTRY" NULL 70 1.7 T "$C")
dat_nascp|$(detento "Q1" "'Nome'" "'1899-12-31'" "$ENTRY" NULL 70 1.7 T "$C")
dat_entradap|$(detento "Q1" "'Nome'" "$BIRTH" "'infinity'" NULL 70 1.7 T "$C")
dat_entradap|$(detento "Q1" "'Nome'" "$BIRTH" "localtimestamp + interval '2 days'" NULL 70 1.7 T "$C")
dat_saidap|$(detento "Q1" "'Nome'" "$BIRTH" "$ENTRY" "'infinity'" 70 1.7 T "$C")
graupericulosidadep|$(detento "Q1" "'Nome'" "$BIRTH" "$ENTRY" NULL 70 1.7 T "$C" | sed "s/'Pedreiro', 2,/'Pedreiro', 5,/")
CASES

# An inmate without its psychological record: the rule is about no field.
expect_equal "no record" "recusa()" "$(detail "select spcaddetento('Q2', 'Nome', 'Vulgo', 'M', $BIRTH, 'Recife',
    'Pai', 'Mãe', $ENTRY, NULL, 'Resp', 'Cond', 70, 1.7, 'Parda', 'T', 'Castanhos', 'Preto', 'Pedreiro', 2,
    'Sinal', 'Nenhuma', $C)")"
# A record committed without its inmate: refused at the commit, about no field.
expect_equal "a record alone" "recusa()" "$(detail "$FICHA")"
finish
