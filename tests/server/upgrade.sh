#!/usr/bin/env bash
# upgrade.sh SOURCE_DIR REGISTRATION_WORKER VERSION OSTRAVEL_DSN: every earlier release, taken from the
# repository's history, loaded into a cluster of the test's own with rows of every kind and
# upgraded by ostravel-server: the rows are all there, the programs' data module registers
# against it, its schema is the fresh install's, a second run changes nothing, and an upgrade
# that fails or is killed midway leaves the database exactly as it was.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/cluster.sh"
source "$(dirname "${BASH_SOURCE[0]}")/page.sh"
readonly SRC="$1" WORKER="$2" VERSION="${3%.*}" DSN_TOOL="$4"
readonly COMMAND="$SRC/server/ostravel-server"
trap 'stop_own_clusters; rm -rf "$TEST_TMP"' EXIT
chmod 755 "$TEST_TMP"

# The released versions and the commit that holds each one.
RELEASES=("1.0 c7cff06")

git -C "$SRC" rev-parse --git-dir >/dev/null 2>&1 ||
    { echo "FAIL: $SRC is not a git checkout: the earlier releases come from its history" >&2; exit 1; }
for release in "${RELEASES[@]}"; do
    commit=${release#* }
    git -C "$SRC" cat-file -e "$commit^{commit}" 2>/dev/null || {
        echo "FAIL: commit $commit (version ${release% *}) is not in this clone" \
            "(shallow: $(git -C "$SRC" rev-parse --is-shallow-repository)); the upgrade test needs" \
            "the history: git fetch --unshallow" >&2
        exit 1
    }
done

start_own_cluster "$TEST_TMP/cluster"
LOGIN=ulmar42
LOGIN_PW=$(LC_ALL=C tr -dc 'a-z' < <(head -c 400 /dev/urandom) | head -c 12)
own_sql postgres -c "create role $LOGIN login password '$LOGIN_PW'"
own_login "$LOGIN" "$LOGIN_PW"
# pg_dump and pg_dumpall with the random key of their \restrict lines (PostgreSQL 15.14 on) left out.
dump() { "$PGBIN/$1" "${@:2}" | sed -E '/^\\(un)?restrict /d'; }
# Schema, rights, settings and rows of the database, and the cluster's roles.
full_state() {
    dump pg_dump --create -d ostravel
    dump pg_dumpall --roles-only
}
# The rows of the tables that the first release has, in its columns.
rows() {
    local table
    for table in "${!RELEASE_COLUMNS[@]}"; do
        echo "== $table"
        own_sql ostravel -c "copy (select ${RELEASE_COLUMNS[$table]} from ostravel.$table order by 1) to stdout"
    done
}

# ---- the first release, with rows ----
first=${RELEASES[0]}
mkdir "$TEST_TMP/${first% *}"
git -C "$SRC" archive "${first#* }" server/postgresql | tar -x -C "$TEST_TMP/${first% *}"
chmod -R a+rX "$TEST_TMP/${first% *}"
own_sql postgres -c "create database ostravel encoding 'UTF8' template template0"
own_sql ostravel -v app_role="$LOGIN" -f "$TEST_TMP/${first% *}/server/postgresql/load.sql" >/dev/null
register_rows 1 segredo1
# A training database of the first release in the same cluster: it shares the first release's
# fixed roles with production, and its login is a member of the same group.
own_sql postgres -c "create role treino01 login password '$LOGIN_PW'" \
    -c "create database treino encoding 'UTF8' template template0"
own_sql treino -v app_role=treino01 -f "$TEST_TMP/${first% *}/server/postgresql/load.sql" >/dev/null
declare -A RELEASE_COLUMNS
while IFS='|' read -r table columns; do
    RELEASE_COLUMNS[$table]=$columns
done < <(own_sql ostravel -c "select table_name, string_agg(quote_ident(column_name), ', ' order by ordinal_position)
                                from information_schema.columns where table_schema = 'ostravel' group by 1")
expect_equal "the first release has its seven tables" 7 "${#RELEASE_COLUMNS[@]}"
expect_equal "ostravel-server version of the first release" "${first% *}" "$("$COMMAND" version)"
rows >"$TEST_TMP/rows-before"

# ---- the programs against the first release: refused with both versions named ----
# shellcheck disable=SC2046 # the words of the environment
workstation() { env $(own_data_source "$TEST_TMP" "$LOGIN_PW") "$@"; }
TOO_OLD="the server side of this database is version ${first% *}, older than the $VERSION these programs need"
rc=0
out=$(workstation "$DSN_TOOL" --check 2>&1) || rc=$?
[[ $rc -eq 1 && "$out" == "failed: varzelia_odbc_dbgrad as $LOGIN: SQLSTATE 0A000, native 0: $TOO_OLD"* ]] ||
    fail "ostravel-dsn --check against the first release ($rc): $out"
out=$(workstation "$WORKER" 9 11 2 </dev/null 2>&1) || true
expect_equal "the data module's registrations against the first release are refused" 2 \
    "$(grep -c "^failed 0A000 $TOO_OLD" <<<"$out" || true)"
expect_equal "each with one log line naming both versions" 2 \
    "$(grep -c "ostravel.db: .*SQLSTATE 0A000, native 0: $TOO_OLD: upgrade it" <<<"$out" || true)"
grep -q 'does not exist' <<<"$out" && fail "a raw error reached the log: $out"
rows >"$TEST_TMP/rows-refused"
diff -q "$TEST_TMP/rows-before" "$TEST_TMP/rows-refused" >/dev/null &&
    pass "the refused registrations stored nothing" || fail "the refused registrations stored rows"
full_state >"$TEST_TMP/state-before"

# ---- upgrades that fail midway leave it exactly as it was ----
# Each: the file the failure is added to and what it runs there. The last one is killed by the
# server (a backend terminated while the upgrade waits), as a lost connection would end it.
while IFS='|' read -r what file sql args; do
    rm -rf "$TEST_TMP/broken"
    cp -r "$SRC/server" "$TEST_TMP/broken"
    printf '\n%s\n' "$sql" >>"$TEST_TMP/broken/postgresql/$file"
    chmod -R a+rX "$TEST_TMP/broken"
    if [[ "$sql" == *pg_sleep* ]]; then
        # shellcheck disable=SC2086 # args are words
        "$TEST_TMP/broken/ostravel-server" upgrade $args >"$TEST_TMP/out" 2>&1 &
        pid=$!
        until [[ "$(own_sql postgres -c "select count(*) from pg_stat_activity where datname = 'ostravel' and query like '%pg_sleep(600)%' and pid <> pg_backend_pid()")" == 1 ]]; do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        own_sql postgres -c "select pg_terminate_backend(pid) from pg_stat_activity where datname = 'ostravel' and query like '%pg_sleep(600)%' and pid <> pg_backend_pid()" >/dev/null
        rc=0
        wait "$pid" || rc=$?
    else
        rc=0
        # shellcheck disable=SC2086
        "$TEST_TMP/broken/ostravel-server" upgrade $args >"$TEST_TMP/out" 2>&1 || rc=$?
    fi
    expect_equal "upgrade failing $what: exit code" 1 "$rc"
    grep -q "upgrade failed, nothing changed" "$TEST_TMP/out" ||
        fail "upgrade failing $what said: $(cat "$TEST_TMP/out")"
    full_state >"$TEST_TMP/state-after"
    expect_same "upgrade failing $what: database and roles exactly as before" "$TEST_TMP/state-before" "$TEST_TMP/state-after"
done <<'EOF'
in the middle of the step, after a change|upgrade/1.0--1.1.sql|CREATE TABLE ostravel.antes_da_falha (x int); SELECT 1/0;|
after the functions and grants|grants.sql|SELECT 1/0;|
after the version record and the database's rights|database.sql|SELECT 1/0;|
at the login's settings|roles.sql|SELECT 1/0;|--login ulmar42
when its server process is ended|database.sql|SELECT pg_sleep(600);|
EOF

# ---- a row of the first release that breaks a rule of this one stops the upgrade ----
# It names the table and the column, and changes nothing; without the row the upgrade goes on.
while IFS='|' read -r what insert remove column; do
    own_sql ostravel -c "$insert" >/dev/null
    full_state >"$TEST_TMP/state-bad"
    rc=0
    out=$("$COMMAND" upgrade 2>&1) || rc=$?
    expect_equal "upgrade with $what: exit code" 1 "$rc"
    [[ "$out" == *"upgrade failed, nothing changed"*" of ostravel.${column%.*} break the new rule on column ${column#*.}:"* ]] ||
        fail "upgrade with $what said: $out"
    full_state >"$TEST_TMP/state-after"
    diff -q "$TEST_TMP/state-bad" "$TEST_TMP/state-after" >/dev/null &&
        pass "upgrade with $what: database and roles exactly as before" ||
        fail "upgrade with $what changed the database"
    own_sql ostravel -c "$remove" >/dev/null
done <<'EOF'
a location name of 101 characters|insert into ostravel.localizacao (numlocaliz, nome) values (90001, repeat('x', 101))|delete from ostravel.localizacao where numlocaliz = 90001|localizacao.nome
a login with a no-break space|insert into ostravel.usuario (login, nome, senha_hash) values (E'ana\u00A0', 'Ana', '$2a$12$x')|delete from ostravel.usuario where login = E'ana\u00A0'|usuario.login
an inmate born in 1899|update ostravel.detento set dat_nasc = '1899-12-31' where rg = 'D11'|update ostravel.detento set dat_nasc = '1980-02-03' where rg = 'D11'|detento.dat_nasc
a login with a Hangul filler|insert into ostravel.usuario (login, nome, senha_hash) values (E'ana\u3164', 'Ana', '$2a$12$x')|delete from ostravel.usuario where login = E'ana\u3164'|usuario.login
a login in form D|insert into ostravel.usuario (login, nome, senha_hash) values (E'ana\u0301', 'Ana', '$2a$12$x')|delete from ostravel.usuario where login = E'ana\u0301'|usuario.login
a staff RG with a Cyrillic letter|insert into ostravel.funcionario (rg, nome) values (E'F\u0430', 'Ana')|delete from ostravel.funcionario where rg = E'F\u0430'|funcionario.rg
an inmate's RG with a fullwidth letter|update ostravel.detento set rg = E'D\uFF41' where rg = 'D12'|update ostravel.detento set rg = 'D12' where rg = E'D\uFF41'|detento.rg
an inmate without a danger grade|update ostravel.detento set grau_periculosidade = NULL where rg = 'D11'|update ostravel.detento set grau_periculosidade = 2 where rg = 'D11'|detento.grau_periculosidade
an inmate weighing 1e300 kg|update ostravel.detento set peso = 1e300 where rg = 'D11'|update ostravel.detento set peso = 72.5 where rg = 'D11'|detento.peso
an inmate 1e6 m tall|update ostravel.detento set altura = 1e6 where rg = 'D11'|update ostravel.detento set altura = 1.75 where rg = 'D11'|detento.altura
an exit date in the year 10000|update ostravel.detento set dat_saida = '10000-01-01' where rg = 'D12'|update ostravel.detento set dat_saida = '2023-01-01' where rg = 'D12'|detento.dat_saida
an exit date in the year 294276|update ostravel.detento set dat_saida = '294276-12-31' where rg = 'D12'|update ostravel.detento set dat_saida = '2023-01-01' where rg = 'D12'|detento.dat_saida
EOF

NBSP=$'\xc2\xa0'
# Rows breaking two rules, eleven of one: one run names both rules, with ten keys of the first and
# how many more, and the hint to correct them.
own_sql ostravel -c "insert into ostravel.localizacao (numlocaliz, nome) select 90000 + i, repeat('x', 101) from generate_series(1, 11) i" \
    -c "insert into ostravel.usuario (login, nome, senha_hash) values (E'ana\u00A0', 'Ana', '\$2a\$12\$x')" >/dev/null
rc=0
out=$("$COMMAND" upgrade 2>&1) || rc=$?
expect_equal "upgrade with rows breaking two rules: exit code and what it says" "1
ostravel-server: upgrade failed, nothing changed: upgrade 1.0 -> 1.1: 11 row(s) of ostravel.localizacao break the new rule on column nome: at most 100 characters (numlocaliz '90001', '90002', '90003', '90004', '90005', '90006', '90007', '90008', '90009', '90010' and 1 more); 1 row(s) of ostravel.usuario break the new rule on column login: Latin letters, digits, the plain space, '.', '-' and '_', in normalisation form C (login 'ana$NBSP'); Correct those rows, then run the upgrade again; nothing was changed." "$rc
$out"
own_sql ostravel -c "delete from ostravel.localizacao where numlocaliz > 90000" -c "delete from ostravel.usuario where login = E'ana\u00A0'" >/dev/null

# ---- the upgrade ----
# Names of the first release typed with combining accents: the upgrade puts them in form C.
own_sql ostravel -c "insert into ostravel.localizacao (numlocaliz, nome) values (90100, E'Pavilha\\u0303o')" \
    -c "insert into ostravel.funcionario (rg, nome) values ('F90100', E'Jose\\u0301')" >/dev/null
out=$("$COMMAND" upgrade 2>&1) || fail "upgrade: $out"
expect_equal "upgrade says what it did" \
    "ostravel-server: upgraded database ostravel from version ${first% *} to $VERSION" "$out"
expect_equal "the first release's names in form D are in form C" "Pavilhão|José" \
    "$(own_sql ostravel -c "select (select nome from ostravel.localizacao where numlocaliz = 90100) || '|' ||
                                  (select nome from ostravel.funcionario where rg = 'F90100')")"
own_sql ostravel -c "delete from ostravel.localizacao where numlocaliz = 90100" \
    -c "delete from ostravel.funcionario where rg = 'F90100'" >/dev/null
expect_equal "the version after the upgrade" "$VERSION" "$("$COMMAND" version)"
expect_equal "versao() for the programs' login" "$VERSION" "$(login_sql -c 'select ostravel.versao()')"
# A workstation of the first release sends a new user's password itself: refused, until it is
# upgraded too.
expect_equal "a first release's splogin with the password itself is refused" \
    "A senha deve chegar ao servidor como hash bcrypt (\$2a\$ ou \$2b\$, custo 12), nunca em claro." \
    "$(login_sql -c "select splogin('carla', 'Carla', 'abc123')" 2>&1 | sed -n 's/^.*ERROR:  //p')"
rows >"$TEST_TMP/rows-after"
expect_same "every row of the first release is there after the upgrade" "$TEST_TMP/rows-before" "$TEST_TMP/rows-after"
expect_equal "each inmate still linked to its own psychological record" "D11:ficha de D11,D12:ficha de D12" \
    "$(linked_records)"

# A second run, by either command, changes nothing.
full_state >"$TEST_TMP/state-before"
for run in upgrade install; do
    out=$("$COMMAND" "$run" 2>&1) || fail "$run again: $out"
    expect_equal "$run again says so" \
        "ostravel-server: database ostravel already holds version $VERSION: nothing changed" "$out"
done
full_state >"$TEST_TMP/state-after"
expect_same "a second run changed nothing" "$TEST_TMP/state-before" "$TEST_TMP/state-after"

# The programs' data module registers against it, and the lookups read the old rows.
# shellcheck disable=SC2046 # the words of the environment
worker=$(env $(own_data_source "$TEST_TMP" "$LOGIN_PW") "$WORKER" 7 11 4 </dev/null 2>&1) ||
    fail "the data module after the upgrade: $worker"
expect_equal "the data module registers after the upgrade" 4 "$(grep -c '^stored ' <<<"$worker")"
expect_equal "its registrations are stored" "2|2" \
    "$(own_sql ostravel -c "select (select count(*) from ostravel.localizacao where numlocaliz between 7000 and 7999),
                                   (select count(*) from ostravel.detento d join ostravel.ficha_psico f using (idficha) where d.rg like 'W%')")"
expect_equal "the lookups read the first release's rows" "F11,F12|11,12|11,12" \
    "$(login_sql -c "select (select string_agg(rg, ',' order by rg) from funcionario),
                            (select string_agg(numlocaliz::text, ',' order by numlocaliz) from localizacao where numlocaliz < 100),
                            (select string_agg(numcela::text, ',' order by numcela) from cela)")"

# What a login could take from the whole cluster is refused in the upgraded database as in a fresh
# one (server_shared_resources has every function).
for call in "pg_advisory_lock_shared(1, 2)" "pg_logical_emit_message(false, 'x', 'y')" "pg_notify('canal', 'y')"; do
    expect_equal "the upgraded database refuses the login $call" \
        "permission denied for function ${call%%(*}" \
        "$(login_sql -c "select $call" 2>&1 | sed -n 's/^.*ERROR:  //p')"
done

# ---- the training database gets roles of its own ----
# Upgraded without new roles it would stay tied to production: refused, naming production.
rc=0
out=$("$COMMAND" upgrade --database treino 2>&1) || rc=$?
expect_equal "the training database upgraded without roles of its own is refused" "1
ostravel-server: upgrade failed, nothing changed: this installation's roles ostravel_owner and ostravel_app are also those of the database(s) ostravel, so that a login of one reaches the other: give it roles of its own as it is upgraded, naming each of its logins (upgrade --database treino --owner treino_owner --group treino_app --login LOGIN)
1.0" "$rc
$out
$("$COMMAND" version --database treino)"
dump pg_dump --create -d ostravel >"$TEST_TMP/production-before"
# The command as ostravel-server(8) prints it.
out=$(OSTRAVEL_SERVER_COMMAND=$COMMAND run_block "$(OSTRAVEL_SERVER_COMMAND=$COMMAND page_block "$(cat "$SRC/packaging/man/ostravel-server.8.in")" move)" \
    "$TEST_TMP" "" 2>&1) || fail "upgrade of the training database to roles of its own: $out"
expect_equal "the training database's upgrade says what it did" \
    "ostravel-server: upgraded database treino from version ${first% *} to $VERSION
ostravel-server: moved database treino from the roles ostravel_owner and ostravel_app to treino_owner and treino_app
ostravel-server: login treino01 is a member of treino_app (connection limit 10)" "$out"
dump pg_dump --create -d ostravel >"$TEST_TMP/production-after"
expect_same "production is left as it was" "$TEST_TMP/production-before" "$TEST_TMP/production-after"
own_login treino01 "$LOGIN_PW"
expect_equal "the training login registers in its own database" "" \
    "$(login_sql -d treino -c "select spcadlocalizacao(1, 'Sala de treino')" 2>&1 >/dev/null)"
expect_equal "the training login is refused by production" 1 \
    "$(login_sql -c 'select 1' 2>&1 | grep -c 'permission denied for database "ostravel"' || true)"
own_login "$LOGIN" "$LOGIN_PW"
expect_equal "the production login is refused by training" 1 \
    "$(login_sql -d treino -c 'select 1' 2>&1 | grep -c 'permission denied for database "treino"' || true)"
FN='ostravel.spcadlocalizacao(integer,varchar)'
expect_equal "execute and connect across the two, asked in each" "f|f|f|f" \
    "$(own_sql ostravel -c "select has_function_privilege('treino01', '$FN', 'EXECUTE'), has_database_privilege('treino01', 'ostravel', 'CONNECT')")|$(own_sql treino -c "select has_function_privilege('$LOGIN', '$FN', 'EXECUTE'), has_database_privilege('$LOGIN', 'treino', 'CONNECT')")"
out=$("$COMMAND" upgrade --database treino --owner treino_owner --group treino_app 2>&1) || fail "the move again: $out"
expect_equal "the move again changes nothing" \
    "ostravel-server: database treino already holds version $VERSION: nothing changed" "$out"
dump pg_dump --schema-only --create -d treino >"$TEST_TMP/schema-moved"
own_sql postgres -c "drop database treino"
"$COMMAND" install --database treino --login treino01 >/dev/null || fail "fresh install of the training database"
dump pg_dump --schema-only --create -d treino >"$TEST_TMP/schema-fresh-treino"
expect_same "the moved training database's schema is a fresh install's" "$TEST_TMP/schema-fresh-treino" \
    "$TEST_TMP/schema-moved"

# ---- the same schema as a fresh install ----
# Differences expected between an upgraded and a fresh database (sed expressions that remove
# them from both dumps), each with its reason. None so far.
EXPECTED_DIFFERENCES=()
schema() {
    dump pg_dump --schema-only --create -d ostravel | sed "${EXPECTED_DIFFERENCES[@]/#/-e}" -e ''
    dump pg_dumpall --roles-only
}
schema >"$TEST_TMP/schema-upgraded"
own_sql postgres -c "drop database ostravel"
out=$("$COMMAND" install --login "$LOGIN" 2>&1) || fail "fresh install: $out"
expect_equal "fresh install says what it did" "ostravel-server: installed version $VERSION into database ostravel (owner ostravel_owner, group ostravel_app)
ostravel-server: login $LOGIN is a member of ostravel_app (connection limit 10)
ostravel-server: created the database \"ostravel\" (UTF8) for it" "$out"
schema >"$TEST_TMP/schema-fresh"
expect_same "the upgraded schema is the fresh install's (pg_dump --schema-only, roles)" "$TEST_TMP/schema-fresh" "$TEST_TMP/schema-upgraded"
finish
