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

# The role may call exactly the six registration functions.
expect_equal "the functions it may execute" \
    "spcadcela,spcaddetento,spcadfichapsico,spcadlocalizacao,spcadsetor,spcadsetor,splogin" \
    "$(admin_sql -c "select string_agg(proname, ',' order by proname) from pg_proc p
                      join pg_namespace n on n.oid = p.pronamespace
                     where n.nspname = 'ostravel' and has_function_privilege('$APP_USER', p.oid, 'execute')")"
expect_equal "every registration function runs as its owner with a fixed search_path" \
    "7" \
    "$(admin_sql -c "select count(*) from pg_proc p join pg_namespace n on n.oid = p.pronamespace
                     where n.nspname = 'ostravel' and p.proname like 'sp%' and p.prosecdef
                       and 'search_path=ostravel, pg_temp' = any (p.proconfig)
                       and pg_get_userbyid(p.proowner) = 'ostravel_owner'")"
expect_equal "the owner of the tables cannot log in" "f" \
    "$(admin_sql -c "select rolcanlogin from pg_roles where rolname = 'ostravel_owner'")"

finish
