#!/usr/bin/env bash
# ostravel-server's refusals on the shared cluster: each fails with its exit code and reason, and
# leaves no database or role behind.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
N=$(unique_number)
trap 'admin_sql -d "service=admin dbname=postgres" -c "drop database if exists vazio_$N" >/dev/null 2>&1 || true
      rm -rf "$TEST_TMP"' EXIT
admin_sql -d "service=admin dbname=postgres" -c "create database vazio_$N" >/dev/null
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
no command|--database ostravel|2|
an unknown command|frobnicate|2|invalid choice
EOF2
expect_equal "no database or role left behind" "0|0" \
    "$(admin_sql -d "service=admin dbname=postgres" -c "select (select count(*) from pg_database where datname = 'nova_$N'),
                                                               (select count(*) from pg_roles where rolname in ('a_$N', 'b_$N', 'outro_$N') or rolname like 'nova\_$N%')")"
finish
