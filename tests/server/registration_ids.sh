#!/usr/bin/env bash
# Registration ids: the id a client sets in its call's transaction is stored with the rows the
# call creates, and with what it registers (kind and key); the same registration again under an
# id already stored is refused with its duplicate message, any other use of a resolved id as
# resolved, and an id that another session uses right now at once; a client that lost the
# answer asks cadastro_gravado, naming what it registered, which says whether the id is stored
# for that registration and, when nothing is stored under it, claims it, so that the late
# commit of the call that was given up fails.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

add_location_staff_cell
N=$(unique_number)
new_id() { cat /proc/sys/kernel/random/uuid; }
with_id() { echo "begin; select set_config('ostravel.id_cadastro', '$1', true); $2 commit;"; }
gravado() { # ID KIND KEY
    app_sql -c "select coalesce(cadastro_gravado('$1', '$2', '$3')::text, 'null')"
}
resolved() { echo "55000: O cadastro $1 já foi resolvido por outra conexão: nada foi gravado."; }
FICHA="select spcadfichapsico('Primário', 'Solteiro', 'obs $N', '');"
detento() {
    echo "$FICHA select spcaddetento('$1', 'Nome', '', 'M', '1990-01-01', '', '', '', '2020-01-01'," \
        "NULL, '', '', 70, 1.7, '', '', '', '', '', 1, '', '', $C);"
}
RG1="I$((N % 1000000))"
RG2="J$((N % 1000000))"

# kind|key|other key|call|the same call with the other key|table and key column of its
# row|duplicate message
while IFS='|' read -r kind key other call call_other row message; do
    id=$(new_id)
    expect_equal "$kind: stored with its id" "" "$(app_error <<<"$(with_id "$id" "$call")")"
    expect_equal "$kind: the id is on its row" "$id" \
        "$(admin_sql -c "select id_cadastro from $row")"
    expect_equal "$kind: the id is stored, with what it registers" "t|$kind|$key" \
        "$(admin_sql -c "select gravado, tipo, chave from cadastro where id_cadastro = '$id'")"
    expect_equal "$kind: the id answers for its registration" "true" "$(gravado "$id" "$kind" "$key")"
    expect_equal "$kind: not for another key" "false" "$(gravado "$id" "$kind" "$other")"
    expect_equal "$kind: not for another kind" "false" "$(gravado "$id" "outro" "$key")"
    expect_equal "$kind: the same registration again is refused as a duplicate" "23505: $message" \
        "$(app_error <<<"$(with_id "$id" "$call")")"
    expect_equal "$kind: another one under the id is refused as resolved" "$(resolved "$id")" \
        "$(app_error <<<"$(with_id "$id" "$call_other")")"
    expect_equal "$kind: the id still answers for its registration" "true" \
        "$(gravado "$id" "$kind" "$key")"
done <<CASES
localizacao|$N|$((N + 1))|select spcadlocalizacao($N, 'Ala');|select spcadlocalizacao($((N + 1)), 'Ala');|localizacao where numlocaliz = $N|Já existe uma localização com o número $N.
setor|$N|$((N + 1))|select spcadsetor($N, 'Setor', '$L');|select spcadsetor($((N + 1)), 'Setor', '$L');|setor where numsetor = $N|Já existe um setor com o número $N.
cela|$N|$((N + 1))|select spcadcela($N, 2, 'N', '$R', '$L');|select spcadcela($((N + 1)), 2, 'N', '$R', '$L');|cela where numcela = $N|Já existe uma cela com o número $N.
usuario|id$N|id$((N + 1))|select splogin('id$N', 'Usuário', '$HASH_ABC');|select splogin('id$((N + 1))', 'Usuário', '$HASH_ABC');|usuario where login = 'id$N'|Já existe um usuário com o login 'id$N'.
detento|$RG1|$RG2|$(detento "$RG1")|$(detento "$RG2")|detento where rg = '$RG1'|Já existe um detento com o RG '$RG1'.
CASES
expect_equal "nothing was stored under another registration's id" "0|0|0|0|0" \
    "$(admin_sql -c "select (select count(*) from localizacao where numlocaliz = $((N + 1))),
                            (select count(*) from setor where numsetor = $((N + 1))),
                            (select count(*) from cela where numcela = $((N + 1))),
                            (select count(*) from usuario where login = 'id$((N + 1))'),
                            (select count(*) from detento where rg = '$RG2')")"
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
expect_equal "an unknown id is not stored" "false" "$(gravado "$id" localizacao $((N + 4)))"
expect_equal "asked again, still not stored" "false" "$(gravado "$id" localizacao $((N + 4)))"
expect_equal "a claimed id is refused as resolved" "$(resolved "$id")" \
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
expect_equal "the call given up is not stored" "false" "$(gravado "$id" localizacao "$M")"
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
# A session of SQL_FUNCTION's role named NAME (its output in NAME.out, its pid in SESSION) that
# begins a transaction with registration id ID, runs CALL and reads more SQL from file
# descriptor FD; returns once pg_stat_activity shows it with CONDITION.
open_call() { # SQL_FUNCTION NAME FD ID CALL CONDITION
    mkfifo "$TEST_TMP/$2.in"
    PGAPPNAME=$2 "$1" <"$TEST_TMP/$2.in" >"$TEST_TMP/$2.out" 2>&1 &
    SESSION=$!
    eval "exec $3>\"\$TEST_TMP/$2.in\""
    echo "begin; select set_config('ostravel.id_cadastro', '$4', true); $5" >&"$3"
    for _ in $(seq 1 3000); do
        [[ "$(admin_sql -c "select count(*) from pg_stat_activity
                             where application_name = '$2' and $6")" == 1 ]] && return
        sleep 0.02
    done
}
id=$(new_id)
open_call admin_sql "tardia-$N" 8 "$id" "select spcadlocalizacao($((N + 6)), 'Tardia'); select pg_sleep(1);" \
    "query like '%pg_sleep%'"
late=$SESSION
expect_equal "a call not yet committed is not stored" "false" \
    "$(gravado "$id" localizacao $((N + 6)))"
echo "commit;" >&8
exec 8>&-
wait "$late" || true
expect_equal "its late commit fails on the key" \
    "ERROR:  O cadastro $id já foi resolvido por outra conexão: nada foi gravado." \
    "$(grep -m1 '^ERROR' "$TEST_TMP/tardia-$N.out" | sed 's/^psql:[^ ]* //')"
expect_equal "nothing of it was stored" "0" \
    "$(admin_sql -c "select count(*) from localizacao where numlocaliz = $((N + 6))")"

# An id that a session of the same login uses right now: another call under it is refused at
# once (it would wait for the first session's end otherwise, and this test with it), a claim
# for another registration finds it under way and claims nothing (a claim for the same one is
# the client's own that gave it up: the late commit above), and the first session's call is
# stored. The id's lock names it by a hash alone: pg_locks, which every session reads, does not
# give the id back.
id=$(new_id)
open_call app_sql "dono-$N" 9 "$id" "select spcadlocalizacao($((N + 7)), 'Dono');" \
    "state = 'idle in transaction' and query like '%spcadlocalizacao%'"
holder=$SESSION
expect_equal "another call under an id in use is refused at once" \
    "55P03: O cadastro $id está em uso por outra conexão: nada foi gravado." \
    "$(app_error <<<"$(with_id "$id" "select spcadsetor($((N + 7)), 'Intruso', '$L');")")"
for other in "localizacao|$((N + 8))" "setor|$((N + 7))"; do
    expect_equal "a claim of an id in use for another registration ($other) claims nothing" "null" \
        "$(app_sql -c "select coalesce(cadastro_reivindicar('$id', '${other%|*}', '${other#*|}')::text, 'null')")"
done
expect_equal "the id's lock does not name the id" "0" \
    "$(admin_sql -c "select count(*) from pg_locks l, generate_series(0, 3) p
                      where l.locktype = 'advisory'
                        and l.pid = (select pid from pg_stat_activity where application_name = 'dono-$N')
                        and ('x' || substr(replace('$id', '-', ''), p * 8 + 1, 8))::bit(32)::integer
                            & 2147483647 in (l.classid::bigint, l.objid::bigint)")"
echo "commit;" >&9
exec 9>&-
wait "$holder" || fail "the session that used the id: $(cat "$TEST_TMP/dono-$N.out")"
expect_equal "the first session's call is stored" "true" "$(gravado "$id" localizacao $((N + 7)))"
expect_equal "and nothing of the other one" "0" \
    "$(admin_sql -c "select count(*) from setor where numsetor = $((N + 7))")"

finish
