#!/usr/bin/env bash
# The three parameters whose kind differs from the declared type: the cell's location arrives as
# text, the sector's location as an integer, the inmate's name as a string for a long text. The
# functions take what the client sends and convert it themselves. Also: who registered a row.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

add_location_staff_cell

# Accepted forms: cell (LOCALIZACAOP as text) and sector (NUMLOCALIZP as integer or text).
# Each row: what | the registration | the query of the stored location number.
while IFS='|' read -r what sql check; do
    n=$(unique_number)
    sql=${sql//@N/$n} check=${check//@N/$n}
    err=$(app_error <<<"$sql")
    expect_equal "$what: accepted" "" "$err"
    [[ -z "$err" ]] && expect_equal "$what: stored location" "$L" "$(admin_sql -c "$check")"
done <<CASES
cell, location as untyped text|select spcadcela(@N, 3, 'S', '$R', '$L')|select numlocaliz from cela where numcela = @N
cell, location as wide text|select spcadcela(@N, 3, 'S', '$R', '$L'::varchar)|select numlocaliz from cela where numcela = @N
cell, location text with blanks and sign|select spcadcela(@N, 3, 'N', '$R', ' +$L ')|select numlocaliz from cela where numcela = @N
sector, location as integer|select spcadsetor(@N, 'Setor', $L)|select numlocaliz from setor where numsetor = @N
sector, location as untyped literal|select spcadsetor(@N, 'Setor', '$L')|select numlocaliz from setor where numsetor = @N
sector, location as text|select spcadsetor(@N, 'Setor', '$L'::varchar)|select numlocaliz from setor where numsetor = @N
CASES

# Texts that are no number are refused with the rule's message.
n=$(unique_number)
while IFS='|' read -r state message sql; do
    expect_equal "$message" "$state: $message" "$(app_error <<<"$sql")"
done <<CASES
22P02|A localização 'abc' não é um número.|select spcadcela($n, 3, 'S', '$R', 'abc')
22P02|A localização '' não é um número.|select spcadcela($n, 3, 'S', '$R', '')
22P02|A localização '12a' não é um número.|select spcadcela($n, 3, 'S', '$R', '12a')
22P02|A localização '1.5' não é um número.|select spcadcela($n, 3, 'S', '$R', '1.5')
22003|A localização '99999999999' é um número grande demais.|select spcadcela($n, 3, 'S', '$R', '99999999999')
23502|A localização é obrigatória.|select spcadcela($n, 3, 'S', '$R', NULL)
22P02|A localização 'Pavilhão' não é um número.|select spcadsetor($n, 'Setor', 'Pavilhão')
CASES

# The inmate's name (declared as a long text) as a wide string, as text, and untyped; kept as sent.
i=0
for name in "'Joaquim Conceição'::varchar" "'Joaquim Conceição'::text" "'Joaquim Conceição'"; do
    i=$((i + 1))
    rg="N$((C % 100000))$i"
    err=$(app_error <<SQL
begin;
select spcadfichapsico('Primário', 'Solteiro', '', '');
select spcaddetento('$rg', $name, '', 'M', '1980-01-01 00:00:00', '', '', '', '2020-01-01 00:00:00',
                    NULL, '', '', 80, 1.8, '', '', '', '', '', 1, '', '', $C);
commit;
SQL
    )
    expect_equal "inmate name as $name: accepted" "" "$err"
    expect_equal "inmate name as $name: stored" "Joaquim Conceição" \
        "$(admin_sql -c "select nome from detento where rg = '$rg'")"
done

# Every row records the login that registered it, not the functions' owner.
expect_equal "rows record the registering login" "$APP_USER" \
    "$(admin_sql -c "select string_agg(distinct cadastrado_por, ',') from (
                       select cadastrado_por from cela where numlocaliz = $L and numcela <> $C
                       union all select cadastrado_por from setor where numlocaliz = $L
                       union all select cadastrado_por from detento where numcela = $C
                       union all select f.cadastrado_por from ficha_psico f
                                   join detento d using (idficha) where d.numcela = $C) r")"
expect_equal "rows record when they were registered" "t" \
    "$(admin_sql -c "select bool_and(cadastrado_em > now() - interval '1 hour') from cela where numlocaliz = $L")"
finish
