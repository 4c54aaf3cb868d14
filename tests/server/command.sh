#!/usr/bin/env bash
# ostravel-server's refusals on the shared cluster: each fails with its exit code and reason, and
# leaves no database or role behind.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
N=$(unique_number)
cleanup() {
    local db
    for db in vazio_$N ascii_$N latin1_$N; do
        admin_sql -d "service=admin dbname=postgres" -c "drop database if exists $db" >/dev/null 2>&1 || true
    done
    [[ $(type -t stop_own_clusters) != function ]] || stop_own_clusters
    rm -rf "$TEST_TMP"
}
trap cleanup EXIT
# An empty database, and two of other encodings than UTF8, as createdb -E makes them.
admin_sql -d "service=admin dbname=postgres" -c "create database vazio_$N" \
    -c "create database ascii_$N encoding 'SQL_ASCII' template template0 locale 'C'" \
    -c "create database latin1_$N encoding 'LATIN1' template template0 locale 'C'" >/dev/null
while IFS='|' read -r what args code message; do
    rc=0
    # shellcheck disable=SC2086 # the words of the arguments
    out=$(ostravel_server $args 2>&1) || rc=$?
    expect_equal "$what: exit code" "$code" "$rc"
    [[ "$out" == *"$message"* ]] || fail "$what said: $out"
done <<EOF2
version of a database without the server side|version --database vazio_$N|1|version failed, nothing changed: the database "vazio_$N" holds no server side
upgrade of a database without the server side|upgrade --database vazio_$N|1|the database "vazio_$N" holds no server side to upgrade: install it
install for a login that does not exist|install --database nova_$N --login ninguem_$N|1|the login "ninguem_$N" does not exist: create it first
install for a superuser|install --database nova_$N --login $ADMIN_USER|1|the login "$ADMIN_USER" must be a role that logs in and no superuser
a new owner without a new group|upgrade --owner outro_$N|1|give both --owner and --group, or neither
new roles at install of an installed database|install --owner a_$N --group b_$N|1|to give it roles of its own, upgrade it with both --owner and --group
a database that does not exist|version --database nenhum_$N|1|database "nenhum_$N" does not exist
install into a SQL_ASCII database|install --database ascii_$N|1|the database "ascii_$N" has the encoding SQL_ASCII, and the server side needs UTF8 (names of every alphabet): install into a new database, which ostravel-server install creates in UTF8, or make one with: createdb --encoding UTF8 --template template0 NAME
install into a LATIN1 database|install --database latin1_$N|1|the database "latin1_$N" has the encoding LATIN1, and the server side needs UTF8
no command|--database ostravel|2|
an unknown command|frobnicate|2|invalid choice
EOF2
expect_equal "the databases of other encodings hold no server side" "none|none" \
    "$(for db in ascii_$N latin1_$N; do admin_sql -d "service=admin dbname=$db" -c "select coalesce(to_regnamespace('ostravel')::text, 'none')"; done | paste -sd '|')"
expect_equal "no database or role left behind" "0|0" \
    "$(admin_sql -d "service=admin dbname=postgres" -c "select (select count(*) from pg_database where datname = 'nova_$N'),
                                                               (select count(*) from pg_roles where rolname in ('a_$N', 'b_$N', 'outro_$N') or rolname like 'nova\_$N%' or rolname ~ '^(ascii|latin1)_$N')")"

# A server without pgcrypto (PostgreSQL without its contrib modules): the same server's programs
# with an extension folder that lacks it, in a cluster of the test's own.
source "$(dirname "${BASH_SOURCE[0]}")/cluster.sh"
chmod 755 "$TEST_TMP"
BARE="$TEST_TMP/pg/usr/lib/postgresql/15" SHARE="$TEST_TMP/pg/usr/share/postgresql/15"
mkdir -p "$BARE" "$SHARE/extension"
cp -a "$PGBIN" "$BARE/bin"
ln -s "$(dirname "$PGBIN")/lib" "$BARE/lib"
for f in /usr/share/postgresql/15/* /usr/share/postgresql/15/extension/*; do
    case "$f" in */extension | */pgcrypto*) ;; */extension/*) ln -s "$f" "$SHARE/extension/" ;; *) ln -s "$f" "$SHARE/" ;; esac
done
PGBIN="$BARE/bin" start_own_cluster "$TEST_TMP/bare"
rc=0
out=$("$(dirname "${BASH_SOURCE[0]}")/../../server/ostravel-server" install 2>&1) || rc=$?
expect_equal "install on a server without pgcrypto: exit code and reason" "1
ostravel-server: install failed, nothing changed: the server has no extension pgcrypto, which the server side needs (bcrypt for the users' passwords): install PostgreSQL's contrib modules on the server (in Debian's postgresql-15 package; postgresql-contrib elsewhere)" "$rc
$out"
expect_equal "and leaves no database behind" 0 "$(own_sql postgres -c "select count(*) from pg_database where datname = 'ostravel'")"
finish
