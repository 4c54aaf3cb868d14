#!/usr/bin/env bash
# The application's login role: a wrong password is refused, it reads only the three lookup
# columns, writes no table and calls only the six registration functions.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# A wrong password is refused on both paths (scram-sha-256, no trust anywhere).
(
    umask 077
    printf '*:*:*:%s:%s\n' "$APP_USER" wrongpw "$ADMIN_USER" wrongpw >"$TEST_TMP/wrong"
)
for host in 127.0.0.1 "$DBDIR/run"; do
    for user in "$APP_USER" "$ADMIN_USER"; do
        out=$(PGPASSFILE="$TEST_TMP/wrong" "$PSQL" -X -w -h "$host" -p "$PORT" -U "$user" \
            -d ostravel -c 'select 1' 2>&1) && fail "wrong password accepted for $user at $host" ||
            expect_equal "wrong password refused for $user at $host" 1 \
                "$(grep -c "password authentication failed for user \"$user\"" <<<"$out")"
    done
done
expect_equal "the right password is accepted" "$APP_USER" "$(app_sql <<<'select session_user')"
expect_equal "passwords are stored as SCRAM verifiers" "SCRAM-SHA-256" \
    "$(admin_sql -c "select distinct split_part(rolpassword, '\$', 1) from pg_authid where rolname in ('$APP_USER', '$ADMIN_USER')")"

# The three lookups, exactly as the client sends them, unqualified.
for lookup in "select rg from funcionario" "select numlocaliz from localizacao" \
    "select numcela from cela"; do
    expect_equal "lookup '$lookup' runs" "" "$(app_error <<<"$lookup")"
done

# Everything else is refused: other columns, whole rows, the other tables, any write.
n=$(unique_number)
while IFS='|' read -r what sql; do
    expect_equal "refused: $what" "42501" "$(app_error <<<"$sql" | cut -d: -f1)"
done <<EOF2
password hashes|select senha_hash from usuario
user names|select login from usuario
staff names|select nome from funcionario
whole staff rows|select * from funcionario
location names|select nome from localizacao
cell capacity|select capacidade from cela
inmates|select rg from detento
psychological records|select idficha from ficha_psico
sectors|select numsetor from setor
insert a location|insert into localizacao (numlocaliz, nome) values ($n, 'x')
insert a user|insert into usuario (login, nome, senha_hash) values ('u$n', 'x', '\$2a\$x')
update staff|update funcionario set nome = 'x'
delete cells|delete from cela
truncate users|truncate usuario
helper function|select recusa(true, '23514', 'x')
pgcrypto|select pgcrypto.crypt('a', pgcrypto.gen_salt('bf'))
create a table|create table ostravel.intrusa (x int)
create a table in public|create table public.intrusa (x int)
create a temporary table|create temporary table intrusa (x int)
EOF2

# Over every column of every table: it reads the three lookup columns and nothing else, and may
# write nowhere.
expect_equal "the columns it may read" "cela.numcela,funcionario.rg,localizacao.numlocaliz" \
    "$(admin_sql -c "select string_agg(table_name || '.' || column_name, ',' order by table_name)
                       from information_schema.columns
                      where table_schema = 'ostravel'
                        and has_column_privilege('$APP_USER', format('ostravel.%I', table_name),
                                                 column_name, 'SELECT')")"
expect_equal "the tables it may change" "" \
    "$(admin_sql -c "select string_agg(c.relname || ':' || p, ',') from pg_class c
                       join pg_namespace n on n.oid = c.relnamespace,
                       unnest(array['INSERT', 'UPDATE', 'DELETE', 'TRUNCATE', 'REFERENCES', 'TRIGGER']) p
                      where n.nspname = 'ostravel' and c.relkind in ('r', 'p', 'v', 'S')
                        and has_table_privilege('$APP_USER', c.oid, p)")"

# The role may call exactly the six registration functions, the version's and the three that
# resolve a registration whose answer was lost.
expect_equal "the functions it may execute" \
    "cadastro_chave,cadastro_gravado,cadastro_reivindicar,spcadcela,spcaddetento,spcadfichapsico,spcadlocalizacao,spcadsetor,spcadsetor,splogin,versao" \
    "$(admin_sql -c "select string_agg(proname, ',' order by proname) from pg_proc p
                      join pg_namespace n on n.oid = p.pronamespace
                     where n.nspname = 'ostravel' and has_function_privilege('$APP_USER', p.oid, 'execute')")"
expect_equal "every registration function runs as its owner with a fixed search_path" \
    "7" \
    "$(admin_sql -c "select count(*) from pg_proc p join pg_namespace n on n.oid = p.pronamespace
                     where n.nspname = 'ostravel' and p.proname like 'sp%' and p.prosecdef
                       and 'search_path=ostravel, pg_temp' = any (p.proconfig)
                       and p.proowner = n.nspowner")"
# The installation's roles, named after its database.
expect_equal "the owner of the tables and functions, without login" "ostravel_owner|f" \
    "$(admin_sql -c "select rolname, rolcanlogin from pg_namespace n join pg_roles r on r.oid = n.nspowner
                      where n.nspname = 'ostravel'")"

# The rights belong to the group role, without login; the login holds none of its own.
expect_equal "the group role cannot log in, the login is its member" "f|t" \
    "$(admin_sql -c "select rolcanlogin, pg_has_role('$APP_USER', 'ostravel_app', 'member')
                       from pg_roles where rolname = 'ostravel_app'")"
# (The data layer's tests grant their scratch_* objects to the login while this runs: not ours.)
expect_equal "no right is granted to the login itself" "0" \
    "$(admin_sql -c "select (select count(*) from information_schema.role_routine_grants where grantee = '$APP_USER' and routine_schema !~ '^scratch_')
                          + (select count(*) from information_schema.column_privileges where grantee = '$APP_USER' and table_schema !~ '^scratch_')
                          + (select count(*) from information_schema.table_privileges where grantee = '$APP_USER' and table_schema !~ '^scratch_')")"

# Its own database only: no connection to the others (and so no temporary table there).
for db in postgres template1; do
    out=$("$PSQL" -X -w -h 127.0.0.1 -p "$PORT" -U "$APP_USER" -d "$db" -c 'create temporary table t (x int)' 2>&1) &&
        fail "the application's login connects to $db" ||
        expect_equal "no connection to $db" 1 "$(grep -c "permission denied for database \"$db\"" <<<"$out")"
done

# A login of its own for a workstation, made as the manual page shows: it registers under its own
# name, and what it can still do to itself (change its password, reset its settings) touches no
# other login, leaves the lookups working and shows in the server's log.
W="estacao_$(unique_number)"
WPW=$(LC_ALL=C tr -dc 'a-z' < <(head -c 400 /dev/urandom) | head -c 12)
admin_sql >/dev/null <<<"create role $W login password '$WPW'"
out=$(ostravel_server install --login "$W") || fail "ostravel-server install --login $W: $out"
expect_equal "a login added to the installed database" "ostravel-server: database ostravel already holds version $(admin_sql -c 'select ostravel.versao()'): nothing changed
ostravel-server: login $W is a member of ostravel_app (connection limit 10)" "$out"
(
    umask 077
    printf '*:*:*:%s:%s\n' "$W" "$WPW" >"$TEST_TMP/pgpass-w"
)
w_error() { # the first error of the SQL on stdin, run as the workstation's login
    local out
    out=$(PGPASSFILE="$TEST_TMP/pgpass-w" "$PSQL" -X -w -q -A -t -v ON_ERROR_STOP=1 \
        -v VERBOSITY=verbose -h 127.0.0.1 -p "$PORT" -U "$W" -d ostravel 2>&1 >/dev/null) || true
    sed -n 's/^\(psql:[^ ]* \)\{0,1\}\(ERROR\|.*FATAL\):  //p' <<<"$out" | head -n 1
}
LOOKUPS="select rg from funcionario; select numlocaliz from localizacao; select numcela from cela;"
expect_equal "the workstation's login runs the lookups" "" "$(w_error <<<"$LOOKUPS")"
n=$(unique_number)
expect_equal "the workstation's login registers" "" "$(w_error <<<"select spcadlocalizacao($n, 'Estação')")"
expect_equal "the row names the workstation's login" "$W" \
    "$(admin_sql -c "select cadastrado_por from localizacao where numlocaliz = $n")"
expect_equal "it resets all settings it may" "" \
    "$(w_error <<<"alter role $W in database ostravel reset all; alter role $W reset all;")"
expect_equal "the lookups still run after its own settings are reset" "" "$(w_error <<<"$LOOKUPS")"
while IFS='|' read -r what sql; do
    expect_equal "refused: $what" "42501" "$(w_error <<<"$sql" | cut -d: -f1)"
done <<CASES
reset its log settings|alter role $W reset log_statement
silence its failing statements' log|alter role $W set log_min_error_statement = 'error'
CASES
expect_equal "the log settings stayed" "log_min_error_statement=panic log_statement=ddl" \
    "$(admin_sql -c "select string_agg(s, ' ' order by s) from pg_db_role_setting d, unnest(d.setconfig) s
                      where d.setrole = '$W'::regrole and s ~ '^log_(min_error_statement|statement)='")"
# No large object: a login that owned one could not be dropped.
while IFS='|' read -r what sql; do
    expect_equal "refused to the workstation's login: $what" "42501" "$(w_error <<<"$sql" | cut -d: -f1)"
    expect_equal "refused to the shared login: $what" "42501" "$(app_error <<<"$sql" | cut -d: -f1)"
done <<CASES
create a large object|select lo_create(0)
create one the old way|select lo_creat(-1)
create one from bytes|select lo_from_bytea(0, 'conteúdo')
write into one|select lo_put(1, 0, 'x')
open one|select lo_open(1, 131072)
remove one|select lo_unlink(1)
CASES
expect_equal "no large object belongs to a login of the application" "0" \
    "$(admin_sql -c "select count(*) from pg_largeobject_metadata where lomowner in ('$W'::regrole, '$APP_USER'::regrole)")"

# At most 10 sessions at once for a login added by ostravel-server: the 11th is refused with its own
# reason, the other logins still connect, and the login cannot lift its limit.
expect_equal "the workstation's login has a connection limit of 10" "10" \
    "$(admin_sql -c "select rolconnlimit from pg_roles where rolname = '$W'")"
expect_equal "it cannot lift its own limit" "42501" \
    "$(w_error <<<"alter role $W connection limit -1" | cut -d: -f1)"
# Each session reads its SQL from a pipe that this script holds open: it keeps its connection
# until the pipe is closed.
HELD=()
for i in $(seq 10); do
    exec {fd}> >(PGPASSFILE="$TEST_TMP/pgpass-w" "$PSQL" -X -w -q -h 127.0.0.1 -p "$PORT" -U "$W" \
        -d ostravel >/dev/null 2>&1)
    HELD+=("$fd")
    echo "select $i;" >&"$fd"
done
sessions=0
for _ in $(seq 600); do
    sessions=$(admin_sql -c "select count(*) from pg_stat_activity where usename = '$W'")
    [[ $sessions -ge 10 ]] && break
    sleep 0.1
done
expect_equal "ten sessions of the workstation's login are open" "10" "$sessions"
expect_equal "the eleventh is refused" "too many connections for role \"$W\"" \
    "$(w_error <<<'select 1' | sed 's/^FATAL:  //')"
expect_equal "the shared login still connects" "$APP_USER" "$(app_sql <<<'select session_user')"
for fd in "${HELD[@]}"; do exec {fd}>&-; done
for _ in $(seq 600); do
    [[ $(admin_sql -c "select count(*) from pg_stat_activity where usename = '$W'") -eq 0 ]] && break
    sleep 0.1
done
expect_equal "with its sessions closed the login connects again" "" "$(w_error <<<'select 1')"

# The administrator sets another limit; a limit that is not a number of sessions (none, or
# fewer) is refused, changing nothing.
out=$(ostravel_server install --login "$W" --connection-limit 3 2>&1) || fail "--connection-limit 3: $out"
expect_equal "ostravel-server install --login $W --connection-limit 3" "3" \
    "$(admin_sql -c "select rolconnlimit from pg_roles where rolname = '$W'")"
# A run without --connection-limit keeps it (a pooler's logins need theirs), by either command.
for run in install upgrade; do
    out=$(ostravel_server $run --login "$W" 2>&1) || fail "$run --login $W again: $out"
    expect_equal "$run --login $W without a limit keeps 3" "ostravel-server: login $W is a member of ostravel_app (connection limit 3)|3" \
        "$(grep 'is a member' <<<"$out")|$(admin_sql -c "select rolconnlimit from pg_roles where rolname = '$W'")"
done
for bad in "0" "-1" "-5" "3; drop role $APP_USER" "" "dez" "100000"; do
    out=$(ostravel_server upgrade --login "$W" --connection-limit="$bad" 2>&1) &&
        fail "ostravel-server took --connection-limit [$bad]" ||
        expect_equal "ostravel-server refuses --connection-limit [$bad]" "1|3" \
            "$(grep -c 'nothing changed: connection_limit must be a number of sessions' <<<"$out")|$(admin_sql -c "select rolconnlimit from pg_roles where rolname = '$W'")"
done

# PostgreSQL lets a login change its own password: that locks out this workstation alone.
expect_equal "it changes its own password" "" "$(w_error <<<"alter role $W password 'trocada$n'")"
expect_equal "its old password no longer logs in" "1" \
    "$(w_error <<<'select 1' | grep -c "password authentication failed for user \"$W\"" || true)"
expect_equal "the shared login still logs in" "$APP_USER" "$(app_sql <<<'select session_user')"
expect_equal "the server logged the login's ALTER ROLE under its name" "1" \
    "$(grep -c "$W@ostravel LOG:  statement: alter role $W password" "$DBDIR/server.log" || true)"
admin_sql >/dev/null <<<"drop role $W"

finish
