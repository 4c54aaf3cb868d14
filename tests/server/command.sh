#!/usr/bin/env bash
# ostravel-server's refusals on the shared cluster: each fails with its exit code and reason, and
# leaves no database or role behind.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
N=$(unique_number)
trap 'for db in vazio_$N ascii_$N latin1_$N; do
          admin_sql -d "service=admin dbname=postgres" -c "drop database if exists $db" >/dev/null 2>&1 || true
      done
      rm -rf "$TEST_TMP"' EXIT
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
finish
