#!/usr/bin/env bash
# Two sessions register the same key at once: the one whose duplicate check ran before the
# other's insert was committed waits at its own insert and is then refused with the same message
# as the check gives, never with the server's raw unique-key error.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

add_location_staff_cell
N=$(unique_number)
RG="W$((N % 1000000))"
FICHA="select spcadfichapsico('Primário', 'Solteiro', '', '');"
detento() {
    echo "$FICHA select spcaddetento('$RG', 'Nome', '', 'M', '1990-01-01', '', '', '', '2020-01-01'," \
        "NULL, '', '', 70, 1.7, '', '', '', '', '', 1, '', '', $C);"
}
# The first session ends its transaction only once another session waits for it, so the second
# one's check cannot see the first one's row and its insert has to wait for the key.
HOLD="do \$\$ begin
        while not exists (select 1 from pg_stat_activity a
                           where pg_backend_pid() = any (pg_blocking_pids(a.pid))) loop
            perform pg_sleep(0.01), pg_stat_clear_snapshot(); -- else the same rows all along
        end loop;
      end \$\$;"
export PGOPTIONS="-c statement_timeout=120s"

while IFS='|' read -r what sql message; do
    app=race-$N-${what%% *}
    PGAPPNAME=$app app_sql >"$TEST_TMP/first.out" 2>&1 <<<"begin; $sql $HOLD commit;" &
    first=$!
    # The second session starts once the first one holds its new row and waits.
    for _ in $(seq 1 6000); do
        [[ "$(admin_sql -c "select count(*) from pg_stat_activity where application_name = '$app'
                              and state = 'active' and query like '%pg_blocking_pids%'")" == 1 ]] && break
        sleep 0.02
    done
    expect_equal "$what: the later session is refused as a duplicate" "23505: $message" \
        "$(app_error <<<"begin; $sql commit;")"
    wait "$first" && pass "$what: the first session stored its row" ||
        fail "$what: the first session failed: $(cat "$TEST_TMP/first.out")"
done <<CASES
location|select spcadlocalizacao($N, 'Corrida');|Já existe uma localização com o número $N.
sector|select spcadsetor($N, 'Corrida', '$L');|Já existe um setor com o número $N.
cell|select spcadcela($N, 2, 'N', '$R', '$L');|Já existe uma cela com o número $N.
user|select splogin('corrida$N', 'Corrida', '$HASH_ABC');|Já existe um usuário com o login 'corrida$N'.
inmate|$(detento)|Já existe um detento com o RG '$RG'.
CASES

expect_equal "each key was stored once" "1 1 1 1 1" \
    "$(admin_sql -c "select concat_ws(' ', (select count(*) from localizacao where numlocaliz = $N),
                       (select count(*) from setor where numsetor = $N),
                       (select count(*) from cela where numcela = $N),
                       (select count(*) from usuario where login = 'corrida$N'),
                       (select count(*) from detento where rg = '$RG'))")"
finish
