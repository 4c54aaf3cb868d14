#!/usr/bin/env bash
# Two installations in one cluster, production and training, each in its database with roles of
# its own: a login of one has no right at all in the other (no connection, no function), and an
# install that would share another installation's roles is refused without a trace.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
N=$(unique_number)
PROD="producao_$N" TRAIN="treino_$N"
PLOGIN="estacao_$N" TLOGIN="treino01_$N"
cleanup() {
    admin_sql -d "service=admin dbname=postgres" -c "drop database if exists $PROD" -c "drop database if exists $TRAIN" \
        -c "drop database if exists outro_$N" \
        -c "drop role if exists $PLOGIN, $TLOGIN, ${PROD}_owner, ${PROD}_app, ${TRAIN}_owner, ${TRAIN}_app" \
        >/dev/null 2>&1 || true
    rm -rf "$TEST_TMP"
}
trap cleanup EXIT
PW=$(LC_ALL=C tr -dc 'a-z' < <(head -c 400 /dev/urandom) | head -c 12)
admin_sql -d "service=admin dbname=postgres" -c "create role $PLOGIN login password '$PW'" -c "create role $TLOGIN login password '$PW'" >/dev/null
# The shared cluster's password file, and the two logins', in a copy of this test's own.
(
    umask 077
    { cat "$PGPASSFILE"; printf '*:*:*:%s:%s\n*:*:*:%s:%s\n' "$PLOGIN" "$PW" "$TLOGIN" "$PW"; } >"$TEST_TMP/pgpass"
)
export PGPASSFILE="$TEST_TMP/pgpass"

expect_equal "production installed" "ostravel-server: installed version $(admin_sql -c 'select versao()') into database $PROD (owner ${PROD}_owner, group ${PROD}_app)
ostravel-server: login $PLOGIN is a member of ${PROD}_app (connection limit 10)
ostravel-server: created the database \"$PROD\" (UTF8) for it" \
    "$(ostravel_server install --database "$PROD" --login "$PLOGIN" 2>&1)"
ostravel_server install --database "$TRAIN" --login "$TLOGIN" >/dev/null

# as LOGIN DB SQL: the first error (or nothing) of the SQL run by LOGIN in DB over 127.0.0.1.
as() {
    local out
    out=$("$PSQL" -X -w -q -A -t -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PORT" -U "$1" -d "$2" -c "$3" 2>&1 >/dev/null) || true
    sed -n 's/^\(psql:[^ ]* \)\{0,1\}\(ERROR\|.*FATAL\):  //p' <<<"$out" | head -n 1
}
n=$(unique_number)
REGISTER="select spcadlocalizacao($((n % 100000)), 'Ala')"
while IFS='|' read -r login db expected; do
    if [[ -z "$expected" ]]; then
        expect_equal "$login registers in $db" "" "$(as "$login" "$db" "$REGISTER")"
    else
        expect_equal "$login refused by $db" "$expected" "$(as "$login" "$db" "$REGISTER")"
    fi
done <<EOF
$PLOGIN|$PROD|
$TLOGIN|$TRAIN|
$TLOGIN|$PROD|permission denied for database "$PROD"
$PLOGIN|$TRAIN|permission denied for database "$TRAIN"
$APP_USER|$PROD|permission denied for database "$PROD"
$TLOGIN|ostravel|permission denied for database "ostravel"
EOF

# The rights as the server sees them, asked in each database: the training login holds none in
# production (the question of the production database's administrator), and its own in training.
FN='ostravel.spcadlocalizacao(integer,varchar)'
while IFS='|' read -r db login expected; do
    expect_equal "in $db, $login: connect, temporary, execute, schema, lookup column" "$expected" \
        "$(admin_sql -d "service=admin dbname=$db" -c "select has_database_privilege('$login', current_database(), 'CONNECT'),
                                         has_database_privilege('$login', current_database(), 'TEMPORARY'),
                                         has_function_privilege('$login', '$FN', 'EXECUTE'),
                                         has_schema_privilege('$login', 'ostravel', 'USAGE'),
                                         has_column_privilege('$login', 'ostravel.funcionario', 'rg', 'SELECT')")"
done <<EOF
$PROD|$TLOGIN|f|f|f|f|f
$PROD|$PLOGIN|t|f|t|t|t
$TRAIN|$TLOGIN|t|f|t|t|t
$TRAIN|$PLOGIN|f|f|f|f|f
ostravel|$TLOGIN|f|f|f|f|f
EOF

# A login made a member of a second installation is named with the first one's group.
expect_equal "a login of production added to training is told so" \
    "ostravel-server: warning: login $PLOGIN is also a member of ${PROD}_app (database $PROD): it reaches that installation too" \
    "$(ostravel_server install --database "$TRAIN" --login "$PLOGIN" 2>&1 | grep warning)"
admin_sql -d "service=admin dbname=postgres" -c "revoke ${TRAIN}_app from $PLOGIN" >/dev/null

# Another install cannot take an installation's roles, and leaves nothing behind.
for role in "--owner ${PROD}_owner --group outro_${N}_app" "--owner outro_${N}_owner --group ${TRAIN}_app"; do
    # shellcheck disable=SC2086 # two options and their values
    out=$(ostravel_server install --database "outro_$N" $role 2>&1) && fail "install $role was not refused"
    [[ "$out" == *"already holds objects or rights in the database(s) "*": each installation has roles of its own" ]] ||
        fail "install $role said: $out"
done
expect_equal "the refused installs left no database and no role" "0|0" \
    "$(admin_sql -d "service=admin dbname=postgres" -c "select (select count(*) from pg_database where datname = 'outro_$N'),
                                        (select count(*) from pg_roles where rolname like 'outro_${N}_%')")"
finish
