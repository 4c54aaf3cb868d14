#!/usr/bin/env bash
# manual.sh SOURCE_DIR REGISTRATION_WORKER VERSION: every command block of ostravel-server(8), as
# printed in the page's source, on two clusters of the test's own. On the first: install, a
# second login, a training installation, the staff file, an upgrade that has nothing to do, rows
# of every kind; then the backup. On the second, fresh: the restore, after which every row is
# back, every psychological record linked to its inmate, the logins log in with their passwords,
# the lookups read and the data module registers again.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/cluster.sh"
source "$(dirname "${BASH_SOURCE[0]}")/page.sh"
readonly SRC="$1" WORKER="$2" VERSION="${3%.*}"
PAGE=$(cat "$SRC/packaging/man/ostravel-server.8.in")
trap 'stop_own_clusters; rm -rf "$TEST_TMP"' EXIT
chmod 755 "$TEST_TMP"
export OSTRAVEL_SERVER_COMMAND="$SRC/server/ostravel-server"
PW=$(LC_ALL=C tr -dc 'a-z' < <(head -c 400 /dev/urandom) | head -c 12)
WORK="$TEST_TMP/work"
mkdir "$WORK"
block() { # NAME: runs the page's block NAME in WORK, its output in $WORK/NAME.out
    local commands
    commands=$(page_block "$PAGE" "$1")
    [[ -n "$commands" ]] || { fail "ostravel-server(8) has no block $1"; return; }
    run_block "$commands" "$WORK" "$PW" >"$WORK/$1.out" 2>&1 || fail "the page's $1 commands: $(cat "$WORK/$1.out")"
}
# The rows of every table of the installation, in order.
rows() {
    local table
    for table in $(own_sql ostravel -c "select tablename from pg_tables where schemaname = 'ostravel' order by 1"); do
        echo "== $table"
        own_sql ostravel -c "copy (select * from ostravel.$table order by 1) to stdout"
    done
}

# ---- the first cluster: everything the page does before a backup ----
start_own_cluster "$TEST_TMP/first"
printf '\xef\xbb\xbfRG;Nome;Cargo\r\n4815162;Mariana Albuquerque Souto;Agente penitenciária\r\n2342108;José Carlos Lemos;Chefe de segurança\r\n' \
    >"$WORK/funcionarios.csv"
for name in install login training staff upgrade; do
    block "$name"
done
expect_equal "install printed the version" "$VERSION" "$(grep -x '[0-9][0-9.]*' "$WORK/install.out")"
expect_equal "the staff file loaded" \
    "ostravel-server: funcionarios.csv: 2 staff members read, 2 added, 0 updated, 0 unchanged" "$(cat "$WORK/staff.out")"
expect_equal "the upgrade had nothing to do" \
    "ostravel-server: database ostravel already holds version $VERSION: nothing changed" "$(cat "$WORK/upgrade.out")"
own_login treino01 "$PW"
expect_equal "the training login is kept out of production" 1 \
    "$(login_sql -c 'select 1' 2>&1 | grep -c 'permission denied for database "ostravel"' || true)"
own_login estacao07 "$PW"
login_sql -c "select spcadlocalizacao(70, 'Estação 07')" >/dev/null || fail "estacao07 cannot register"
# The idle limit ends a clerk's transaction left open, not the administrator's own.
expect_equal "the idle limit in the installation: the login's, the superuser's who installed" "10s|0" \
    "$(login_sql -c 'show idle_in_transaction_session_timeout')|$(own_sql ostravel -c 'show idle_in_transaction_session_timeout')"
own_login ulmar42 "$PW"
register_rows 1
rows >"$TEST_TMP/rows-backed-up"
block backup
for f in ostravel.dump ostravel-roles.sql; do
    expect_equal "the backup's $f is the administrator's alone" 600 "$(stat -c %a "$WORK/$f" 2>&1)"
done

# ---- a fresh cluster: the restore ----
start_own_cluster "$TEST_TMP/second"
block restore
expect_equal "the restored database's version" "$VERSION" "$(grep -x '[0-9][0-9.]*' "$WORK/restore.out")"
expect_equal "the one error of the restore: the new cluster's own superuser" \
    "ERROR:  role \"$OWN_SUPERUSER\" already exists" "$(grep -o 'ERROR: .*' "$WORK/restore.out")"
rows >"$TEST_TMP/rows-restored"
expect_same "every row is back" "$TEST_TMP/rows-backed-up" "$TEST_TMP/rows-restored"
expect_equal "each psychological record still linked to its inmate" "D11:ficha de D11,D12:ficha de D12" \
    "$(linked_records)"
# The logins, with their passwords, and the programs' work on the restored database.
own_login estacao07 "$PW"
expect_equal "estacao07 logs in to the restored database" estacao07 "$(login_sql -c 'select session_user' 2>&1)"
# Kept out of the new cluster's other databases, and no temporary table anywhere, as after the
# install.
expect_equal "estacao07 is refused by the restored cluster's database postgres" 1 \
    "$(login_sql -d postgres -c 'select 1' 2>&1 | grep -c 'permission denied for database "postgres"' || true)"
expect_equal "estacao07 makes no temporary table in the restored database" 1 \
    "$(login_sql -c 'create temporary table t (x int)' 2>&1 | grep -c 'permission denied to create temporary tables in database "ostravel"' || true)"
expect_equal "PUBLIC may connect nowhere in the restored cluster but template0" "template0" \
    "$(own_sql postgres -c "select string_agg(datname, ',' order by datname) from pg_database where has_database_privilege('public', oid, 'CONNECT')")"
own_login ulmar42 "$PW"
expect_equal "the lookups read the restored rows" "2342108,4815162,F11,F12|11,12,70|11,12" \
    "$(login_sql -c "select (select string_agg(rg, ',' order by rg) from funcionario),
                            (select string_agg(numlocaliz::text, ',' order by numlocaliz) from localizacao),
                            (select string_agg(numcela::text, ',' order by numcela) from cela)" 2>&1)"
register_rows 2 || fail "registering again after the restore"
# shellcheck disable=SC2046 # the words of the environment
worker=$(env $(own_data_source "$TEST_TMP" "$PW") "$WORKER" 8 11 4 </dev/null 2>&1) ||
    fail "the data module after the restore: $worker"
expect_equal "the data module registers after the restore" 4 "$(grep -c '^stored ' <<<"$worker")"
expect_equal "every inmate has its own record after the new registrations" "6|6|6" \
    "$(own_sql ostravel -c "select count(*), count(distinct idficha), (select count(*) from ostravel.ficha_psico)
                              from ostravel.detento")"
finish
