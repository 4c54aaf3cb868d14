#!/usr/bin/env bash
# The inmate is linked to the psychological record registered just before it in the same
# transaction, one record to one inmate; a release date may be missing. The link never outlives
# its transaction: a pooler hands the server connection to another client after it.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

add_location_staff_cell
MISSING="23503: Falta a ficha psicológica do detento: cadastre-a antes, na mesma transação."
ALONE="23503: A ficha psicológica não tem detento: cadastre o detento na mesma transação."

ficha() { # a record whose observations name it
    echo "select spcadfichapsico('Ensino Médio', 'Casado', '$1', 'Esposa e dois filhos');"
}
detento() { # rg cell [exit date]; on one line, for the table of cases
    echo "select spcaddetento('$1', 'Nome de $1', 'Vulgo', 'F', '1985-11-30 00:00:00', 'Olinda'," \
        "'Pai', 'Mãe', '2019-07-01 00:00:00', ${3:-NULL}, 'Resp', 'Cond', 61.5, 1.62, 'Parda'," \
        "'T', 'Verdes', 'Loiro Ondulado', 'Costureira', 3, 'Cicatriz', 'Nenhuma', $2);"
}
rg() { echo "$1$((C % 100000))"; } # an RG of this test, at most 7 characters
linked_record() { # the observations of the record linked to inmate $1
    admin_sql -c "select f.obs_medicas from detento d join ficha_psico f using (idficha)
                  where d.rg = '$1'"
}

# Both calls in one transaction, as the client sends them.
expect_equal "record and inmate in one transaction" "" \
    "$(app_error <<<"begin; $(ficha "ficha A") $(detento "$(rg A)" "$C") commit;")"
expect_equal "the inmate is linked to its record" "ficha A" "$(linked_record "$(rg A)")"
expect_equal "no release date is stored as none" "t" \
    "$(admin_sql -c "select dat_saida is null from detento where rg = '$(rg A)'")"
expect_equal "the stored inmate" "Nome de $(rg A)|1985-11-30 00:00:00|2019-07-01 00:00:00|61.5|1.62|Loiro Ondulado|3|$C" \
    "$(admin_sql -c "select nome, dat_nasc, dat_entrada, peso, altura, cabelos, grau_periculosidade,
                            numcela from detento where rg = '$(rg A)'")"

# A release date given.
expect_equal "record and inmate with a release date" "" \
    "$(app_error <<<"begin; $(ficha "ficha B") $(detento "$(rg B)" "$C" "'2024-01-31 00:00:00'") commit;")"
expect_equal "linked in one transaction" "ficha B" "$(linked_record "$(rg B)")"
expect_equal "the release date is stored" "2024-01-31 00:00:00" \
    "$(admin_sql -c "select dat_saida from detento where rg = '$(rg B)'")"

# Without a fresh record of its own transaction the inmate is refused. Two calls that each
# commit by themselves on one connection are what a pooler makes of two clients: the record of
# one, the inmate of the next.
while IFS='|' read -r what sql; do
    expect_equal "refused: $what" "$MISSING" "$(app_error <<<"$sql")"
done <<CASES
no record in the transaction|$(detento "$(rg C)" "$C")
the record was already used by an inmate|begin; $(ficha "ficha D") $(detento "$(rg D)" "$C") $(detento "$(rg E)" "$C") commit;
the record was rolled back|begin; $(ficha "ficha F") rollback; $(detento "$(rg F)" "$C")
the record's number with a forged key|begin; $(ficha "ficha G") select set_config('ostravel.ficha_pendente', split_part(current_setting('ostravel.ficha_pendente'), ':', 1) || ':00000000-0000-0000-0000-000000000000', true); $(detento "$(rg G)" "$C") commit;
CASES

# A record is never committed without its inmate: the commit refuses it, whatever comes after
# it on the same connection (what a pooler makes of two clients: the record of one, the inmate
# of the next), and a login cannot make the check run before its inmate is there.
all_errors() { # every error of the SQL on stdin, in order, joined by " / "
    app_sql -v ON_ERROR_STOP=0 2>&1 >/dev/null | sed -n 's/^\(psql:[^ ]* \)\{0,1\}ERROR:  //p' |
        sed ':a;N;$!ba;s|\n| / |g'
}
while IFS='|' read -r what sql; do
    expect_equal "refused at the commit, and the inmate after it: $what" "$ALONE / $MISSING" \
        "$(all_errors <<<"$sql")"
done <<CASES
a record alone, then an inmate on the same connection|$(ficha "ficha J") $(detento "$(rg J)" "$C")
the same, with explicit transactions|begin; $(ficha "ficha K") commit; begin; $(detento "$(rg K)" "$C") commit;
CASES
while IFS='|' read -r what sql; do
    expect_equal "refused: $what" "$ALONE" "$(all_errors <<<"$sql")"
done <<CASES
a record without its fields, committed by itself|select spcadfichapsico(null, null, null, null)
a record alone in a transaction|begin; $(ficha "ficha L") commit;
two records and one inmate|begin; $(ficha "ficha M") $(ficha "ficha N") $(detento "$(rg M)" "$C") commit;
the check made immediate by the login|begin; set constraints all immediate; $(ficha "ficha O") commit;
the check made immediate after the record|begin; $(ficha "ficha P") set constraints all immediate; commit;
CASES
expect_equal "no record of these calls is stored" "0" \
    "$(admin_sql -c "select count(*) from ficha_psico f where obs_medicas in ('ficha J', 'ficha K', 'ficha L', 'ficha M', 'ficha N', 'ficha O', 'ficha P', 'ficha H')
                                                     or (obs_medicas is null and escolaridade is null and relacionamentos is null
                                                         and not exists (select 1 from detento d where d.idficha = f.idficha))")"
expect_equal "the used record stayed with the first inmate" "0" \
    "$(admin_sql -c "select count(*) from detento where rg = '$(rg D)'")"

# A record of another session cannot be taken.
expect_equal "a record alone is refused" "$ALONE" "$(app_error <<<"$(ficha "ficha H")")"
expect_equal "refused: a record of another session" "$MISSING" \
    "$(app_error <<<"$(detento "$(rg H)" "$C")")"

# A refused inmate takes its record back with it; the corrected try sends both again.
expect_equal "the first try is refused for its cell" "23503: Não existe cela com o número $((C + 1))." \
    "$(app_error <<<"begin; $(ficha "ficha I") $(detento "$(rg I)" "$((C + 1))") commit;")"
expect_equal "the refused inmate's record is not stored" "0" \
    "$(admin_sql -c "select count(*) from ficha_psico where obs_medicas = 'ficha I'")"
expect_equal "the corrected try" "" \
    "$(app_error <<<"begin; $(ficha "ficha I") $(detento "$(rg I)" "$C") commit;")"
expect_equal "the corrected try links its record" "ficha I" "$(linked_record "$(rg I)")"

expect_equal "no inmate of the refused calls was stored" "0" \
    "$(admin_sql -c "select count(*) from detento where rg in ('$(rg C)', '$(rg E)', '$(rg F)', '$(rg G)', '$(rg H)', '$(rg J)', '$(rg K)', '$(rg M)')")"
finish
