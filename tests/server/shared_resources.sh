#!/usr/bin/env bash
# What one login could take from the whole cluster: the advisory locks (which fill the lock table
# that every database shares), WAL written for nothing, the notification queue, another session's
# statement. Each is refused to a production login and to a training installation's login in
# their own databases; the server side's own functions still take their locks, and the owner role
# holds those three alone.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
N=$(unique_number)
TRAIN="treino_$N" TLOGIN="treino01_$N"
cleanup() {
    admin_sql -d "service=admin dbname=postgres" -c "drop database if exists $TRAIN" \
        -c "drop role if exists $TLOGIN, ${TRAIN}_owner, ${TRAIN}_app" >/dev/null 2>&1 || true
    rm -rf "$TEST_TMP"
}
trap cleanup EXIT
PW=$(LC_ALL=C tr -dc 'a-z' < <(head -c 400 /dev/urandom) | head -c 12)
admin_sql -d "service=admin dbname=postgres" -c "create role $TLOGIN login password '$PW'" >/dev/null
(
    umask 077
    { cat "$PGPASSFILE"; printf '*:*:*:%s:%s\n' "$TLOGIN" "$PW"; } >"$TEST_TMP/pgpass"
)
export PGPASSFILE="$TEST_TMP/pgpass"
out=$(ostravel_server install --database "$TRAIN" --login "$TLOGIN" 2>&1) || fail "training install: $out"

# as LOGIN DB: the first error (or nothing) of the SQL on stdin, run by LOGIN in DB over 127.0.0.1.
as() {
    local out
    out=$("$PSQL" -X -w -q -A -t -v ON_ERROR_STOP=1 -v VERBOSITY=verbose -h 127.0.0.1 -p "$PORT" \
        -U "$1" -d "$2" 2>&1 >/dev/null) || true
    sed -n 's/^\(psql:[^ ]* \)\{0,1\}\(ERROR\|.*FATAL\):  //p' <<<"$out" | head -n 1
}

while IFS='|' read -r what sql function; do
    for who in "$APP_USER ostravel" "$TLOGIN $TRAIN"; do
        # shellcheck disable=SC2086 # login and database
        expect_equal "refused to ${who% *} in ${who#* }: $what" \
            "42501: permission denied for function $function" "$(as $who <<<"$sql")"
    done
done <<'CASES'
a session lock|select pg_advisory_lock(1)|pg_advisory_lock
a session lock of two keys|select pg_advisory_lock(1, 2)|pg_advisory_lock
a shared session lock|select pg_advisory_lock_shared(1)|pg_advisory_lock_shared
a shared session lock of two keys|select pg_advisory_lock_shared(1, 2)|pg_advisory_lock_shared
a session lock if free|select pg_try_advisory_lock(1)|pg_try_advisory_lock
a session lock of two keys if free|select pg_try_advisory_lock(1, 2)|pg_try_advisory_lock
a shared session lock if free|select pg_try_advisory_lock_shared(1)|pg_try_advisory_lock_shared
a shared session lock of two keys if free|select pg_try_advisory_lock_shared(1, 2)|pg_try_advisory_lock_shared
a transaction lock, as the server side takes it|select pg_advisory_xact_lock(1)|pg_advisory_xact_lock
a transaction lock of two keys, as the server side takes it|select pg_advisory_xact_lock(1, 2)|pg_advisory_xact_lock
a shared transaction lock|select pg_advisory_xact_lock_shared(1)|pg_advisory_xact_lock_shared
a shared transaction lock of two keys|select pg_advisory_xact_lock_shared(1, 2)|pg_advisory_xact_lock_shared
a transaction lock if free|select pg_try_advisory_xact_lock(1)|pg_try_advisory_xact_lock
a transaction lock of two keys if free, as the server side takes it|select pg_try_advisory_xact_lock(1, 2)|pg_try_advisory_xact_lock
a shared transaction lock if free|select pg_try_advisory_xact_lock_shared(1)|pg_try_advisory_xact_lock_shared
a shared transaction lock of two keys if free|select pg_try_advisory_xact_lock_shared(1, 2)|pg_try_advisory_xact_lock_shared
an unlock|select pg_advisory_unlock(1)|pg_advisory_unlock
an unlock of two keys|select pg_advisory_unlock(1, 2)|pg_advisory_unlock
a shared unlock|select pg_advisory_unlock_shared(1)|pg_advisory_unlock_shared
a shared unlock of two keys|select pg_advisory_unlock_shared(1, 2)|pg_advisory_unlock_shared
every unlock|select pg_advisory_unlock_all()|pg_advisory_unlock_all
a logical message of text|select pg_logical_emit_message(false, 'x', repeat('x', 1024 * 1024))|pg_logical_emit_message
a logical message of bytes|select pg_logical_emit_message(true, 'x', '\x00'::bytea)|pg_logical_emit_message
a notification|select pg_notify('canal', repeat('y', 7900))|pg_notify
cancelling a session's statement|select pg_cancel_backend(pg_backend_pid())|pg_cancel_backend
the shared locks of one idle session, in a loop|do $$ begin for i in 1..10000000 loop begin perform pg_advisory_lock_shared(1, i); exception when others then exit; end; end loop; end $$; select pg_advisory_lock_shared(1, 1)|pg_advisory_lock_shared
CASES
expect_equal "no advisory lock is held by a login of the application" "0" \
    "$(admin_sql -c "select count(*) from pg_locks l join pg_stat_activity a using (pid)
                      where l.locktype = 'advisory' and a.usename in ('$APP_USER', '$TLOGIN')")"

# Who holds which advisory lock function, in both databases: the owner role the three its functions
# take (cadastro_gravar, id_cadastro, cadastro_reivindicar), the group role and PUBLIC none.
ADVISORY="select string_agg(p.oid::regprocedure::text, ' ' order by p.oid::regprocedure::text)
            from pg_proc p where p.pronamespace = 'pg_catalog'::regnamespace
             and p.proname ~ 'advisory' and has_function_privilege('ROLE', p.oid, 'EXECUTE')"
while IFS='|' read -r db role expected; do
    expect_equal "in $db, the advisory lock functions $role may run" "$expected" \
        "$(admin_sql -d "service=admin dbname=$db" -c "${ADVISORY//ROLE/$role}")"
done <<EOF
ostravel|ostravel_owner|pg_advisory_xact_lock(bigint) pg_advisory_xact_lock(integer,integer) pg_try_advisory_xact_lock(integer,integer)
$TRAIN|${TRAIN}_owner|pg_advisory_xact_lock(bigint) pg_advisory_xact_lock(integer,integer) pg_try_advisory_xact_lock(integer,integer)
ostravel|ostravel_app|
$TRAIN|${TRAIN}_app|
$TRAIN|public|
EOF

# The registrations take their locks as before: a registration with its id (the shared lock during
# the call, the lock at its commit), and the question of what became of an id that was never
# registered (the lock taken if free, then the claim).
for who in "$APP_USER ostravel" "$TLOGIN $TRAIN"; do
    id=$(cat /proc/sys/kernel/random/uuid)
    other=$(cat /proc/sys/kernel/random/uuid)
    # shellcheck disable=SC2086 # login and database
    expect_equal "${who% *} registers with an id and asks about another" "" \
        "$(as $who <<<"begin; select set_config('ostravel.id_cadastro', '$id', true);
                       select spcadlocalizacao($((N % 100000)), 'Ala'); commit;
                       select 1 / (cadastro_gravado('$id', 'localizacao', '$((N % 100000))') is true)::int;
                       select 1 / (cadastro_gravado('$other', 'localizacao', '1') is false)::int;")"
    expect_equal "${who% *}: the first stored, the second claimed as not stored" "t|f" \
        "$(admin_sql -d "service=admin dbname=${who#* }" -F '|' -c "select (select gravado from ostravel.cadastro where id_cadastro = '$id'),
                                                                    (select gravado from ostravel.cadastro where id_cadastro = '$other')")"
done
# Each id's locks last to the end of its transaction: one transaction registering or asking under
# many ids would fill the lock table as well. A second id in one transaction is refused, in a loop
# that goes on after each refusal too; the inmate's two calls under one id still go through.
ONE_EACH="0A000: Esta transação já tem outro cadastro: cada cadastro vai numa transação própria."
with_id() { echo "select set_config('ostravel.id_cadastro', '$(cat /proc/sys/kernel/random/uuid)', true); $1"; }
add_location_staff_cell
K=$((N % 100000 + 100000))
while IFS='|' read -r what sql expected; do
    expect_equal "in one transaction: $what" "$expected" "$(app_error <<<"begin; $sql commit;")"
done <<CASES
two registrations under two ids|$(with_id "select spcadlocalizacao($K, 'Ala');") $(with_id "select spcadlocalizacao($((K + 1)), 'Ala');")|$ONE_EACH
a registration, then a question about another id|$(with_id "select spcadlocalizacao($((K + 2)), 'Ala');") select cadastro_gravado('$(cat /proc/sys/kernel/random/uuid)', 'localizacao', '1');|$ONE_EACH
two questions about two ids|select cadastro_gravado('$(cat /proc/sys/kernel/random/uuid)', 'localizacao', '1'); select cadastro_gravado('$(cat /proc/sys/kernel/random/uuid)', 'localizacao', '1');|$ONE_EACH
an inmate's record and the inmate under one id|$(with_id "select spcadfichapsico('Primário', 'Solteiro', 'obs', ''); select spcaddetento('G$K', 'Nome', '', 'M', '1990-01-01', '', '', '', '2020-01-01', NULL, '', '', 70, 1.7, '', '', '', '', '', 1, '', '', $C);")|
CASES
expect_equal "3,000 registrations under ids of their own in one transaction hold the first one's two locks alone" \
    "2999 refused, 2 advisory lock(s) held" \
    "$(app_sql -c "begin" -c "do \$\$ declare refused int := 0; begin
        for i in 1..3000 loop
            begin
                perform set_config('ostravel.id_cadastro', gen_random_uuid()::text, true);
                perform spcadlocalizacao($((K + 10)) + i, 'Ala');
            exception when others then refused := refused + 1;
            end;
        end loop;
        raise notice '% refused, % advisory lock(s) held', refused,
            (select count(*) from pg_locks where pid = pg_backend_pid() and locktype = 'advisory');
      end \$\$" -c "rollback" 2>&1 >/dev/null | grep -o '[0-9]* refused, [0-9]* advisory lock(s) held')"
finish
