#!/usr/bin/env bash
# Registration ids: the id a client sets in its call's transaction is stored with the rows the
# call creates; an id already resolved is refused with the registration's duplicate message; a
# client that lost the answer asks cadastro_gravado, which says whether the id is stored and,
# when it is not, claims it, so that the late commit of the call that was given up fails.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

add_location_staff_cell
N=$(unique_number)
new_id() { cat /proc/sys/kernel/random/uuid; }
with_id() { echo "begin; select set_config('ostravel.id_cadastro', '$1', true); $2 commit;"; }
gravado() { app_sql -c "select coalesce(cadastro_gravado('$1')::text, 'null')"; }
FICHA="select spcadfichapsico('Primário', 'Solteiro', 'obs $N', '');"
detento() {
    echo "$FICHA select spcaddetento('$1', 'Nome', '', 'M', '1990-01-01', '', '', '', '2020-01-01'," \
        "NULL, '', '', 70, 1.7, '', '', '', '', '', 1, '', '', $C);"
}
RG1="I$((N % 1000000))"
RG2="J$((N % 1000000))"

# kind|call|the same call with another key|table and key column of its row|duplicate message
while IFS='|' read -r what call other row message; do
    id=$(new_id)
    expect_equal "$what: stored with its id" "" "$(app_error <<<"$(with_id "$id" "$call")")"
    expect_equal "$what: the id is on its row" "$id" \
        "$(admin_sql -c "select id_cadastro from $row")"
    expect_equal "$what: the id is stored" "true" "$(gravado "$id")"
    expect_equal "$what: the same id again is refused as a duplicate" "23505: $message" \
        "$(app_error <<<"$(with_id "$id" "$other")")"
    expect_equal "$what: the id is still stored" "true" "$(gravado "$id")"
done <<CASES
location|select spcadlocalizacao($N, 'Ala');|select spcadlocalizacao($((N + 1)), 'Ala');|localizacao where numlocaliz = $N|Já existe uma localização com o número $((N + 1)).
sector|select spcadsetor($N, 'Setor', '$L');|select spcadsetor($((N + 1)), 'Setor', '$L');|setor where numsetor = $N|Já existe um setor com o número $((N + 1)).
cell|select spcadcela($N, 2, 'N', '$R', '$L');|select spcadcela($((N + 1)), 2, 'N', '$R', '$L');|cela where numcela = $N|Já existe uma cela com o número $((N + 1)).
user|select splogin('id$N', 'Usuário', '$HASH_ABC');|select splogin('id$((N + 1))', 'Usuário', '$HASH_ABC');|usuario where login = 'id$N'|Já existe um usuário com o login 'id$((N + 1))'.
inmate|$(detento "$RG1")|$(detento "$RG2")|detento where rg = '$RG1'|Já existe um detento com o RG '$RG2'.
CASES
expect_equal "both rows of an inmate carry its id" "1" \
    "$(admin_sql -c "select count(*) from detento d join ficha_psico f using (idficha)
                      where d.rg = '$RG1' and f.id_cadastro = d.id_cadastro")"
expect_equal "a refused inmate leaves no record" "0" \
    "$(admin_sql -c "select count(*) from detento where rg = '$RG2'")"

# Calls without an id store as before, with none.
expect_equal "a call without an id" "" "$(app_error <<<"select spcadlocalizacao($((N + 2)), 'Sem id');")"
expect_equal "its row has no id" "t" \
    "$(admin_sql -c "select id_cadastro is null from localizacao where numlocaliz = $((N + 2))")"
expect_equal "an id that is no UUID is refused" \
    "22P02: O identificador do cadastro 'abc' não é válido." \
    "$(app_error <<<"$(with_id abc "select spcadlocalizacao($((N + 3)), 'Ala');")")"

# An id never used is claimed as not stored: from then on no call stores it.
id=$(new_id)
expect_equal "an unknown id is not stored" "false" "$(gravado "$id")"
expect_equal "asked again, still not stored" "false" "$(gravado "$id")"
expect_equal "a claimed id is refused as a duplicate" \
    "23505: Já existe uma localização com o número $((N + 4))." \
    "$(app_error <<<"$(with_id "$id" "select spcadlocalizacao($((N + 4)), 'Ala');")")"
expect_equal "nothing of the claimed id was stored" "0" \
    "$(admin_sql -c "select count(*) from localizacao where numlocaliz = $((N + 4))")"

# A call that was given up: its session waits (for a row lock another session holds) after
# its call, and asking for its id ends that session and claims the id; nothing is stored.
# Then one whose call succeeded and whose commit was not yet sent: claimed, the commit fails.
export PGOPTIONS="-c statement_timeout=120s"
locker() { # holds the lock of location $1's key until its input ends
    mkfifo "$TEST_TMP/lock.in"
    admin_sql <"$TEST_TMP/lock.in" >/dev/null 2>&1 &
    LOCKER=$!
    exec 7>"$TEST_TMP/lock.in"
    echo "begin; insert into localizacao (numlocaliz, nome) values ($1, 'Trava');" >&7
    for _ in $(seq 1 3000); do
        [[ "$(admin_sql -c "select count(*) from pg_stat_activity
                             where state = 'idle in transaction' and query like '%''Trava''%'")" == 1 ]] &&
            return
        sleep 0.02
    done
}
active() { # the sessions of application name $1 running a statement
    admin_sql -c "select count(*) from pg_stat_activity where application_name = '$1'
                   and state = 'active'"
}
M=$((N + 5))
locker "$M"
id=$(new_id)
PGAPPNAME=abandonada-$N app_sql >"$TEST_TMP/stalled.out" 2>&1 \
    <<<"$(with_id "$id" "select spcadlocalizacao($M, 'Abandonada');")" &
stalled=$!
for _ in $(seq 1 3000); do [[ "$(active "abandonada-$N")" == 1 ]] && break; sleep 0.02; done
expect_equal "the call waits for the lock" "1" "$(active "abandonada-$N")"
expect_equal "the call given up is not stored" "false" "$(gravado "$id")"
if wait "$stalled"; then
    fail "the session of the call given up went on"
else
    pass "the session of the call given up was ended: $(grep -m1 -o 'terminating connection.*' "$TEST_TMP/stalled.out")"
fi
echo "rollback;" >&7
exec 7>&-
wait "$LOCKER" || true
expect_equal "nothing was stored for it" "0" \
    "$(admin_sql -c "select count(*) from localizacao where numlocaliz = $M")"

# The late commit itself fails on the key: a session that cadastro_gravado may not end (another
# login's; here the administrator's) commits its call after the id was claimed.
mkfifo "$TEST_TMP/late.in"
PGAPPNAME=tardia-$N admin_sql <"$TEST_TMP/late.in" >"$TEST_TMP/late.out" 2>&1 &
late=$!
exec 8>"$TEST_TMP/late.in"
id=$(new_id)
echo "begin; select set_config('ostravel.id_cadastro', '$id', true);" \
    "select spcadlocalizacao($((N + 6)), 'Tardia'); select pg_sleep(1);" >&8
for _ in $(seq 1 3000); do
    [[ "$(admin_sql -c "select count(*) from pg_stat_activity where application_name = 'tardia-$N'
                         and query like '%pg_sleep%'")" == 1 ]] && break
    sleep 0.02
done
expect_equal "a call not yet committed is not stored" "false" "$(gravado "$id")"
echo "commit;" >&8
exec 8>&-
wait "$late" || true
expect_equal "its late commit fails on the key" \
    "ERROR:  O cadastro $id já foi resolvido por outra conexão: nada foi gravado." \
    "$(grep -m1 '^ERROR' "$TEST_TMP/late.out" | sed 's/^psql:[^ ]* //')"
expect_equal "nothing of it was stored" "0" \
    "$(admin_sql -c "select count(*) from localizacao where numlocaliz = $((N + 6))")"

finish
