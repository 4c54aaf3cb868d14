#!/usr/bin/env bash
# server.sh PACKAGE_DIR VERSION: the server side installed on a fresh PostgreSQL cluster (not a
# devdb) by the commands of Orvanto(1) alone, run as that cluster's superuser; then the programs'
# data source, written by ostravel-dsn, connects and a registration is stored.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
PGBIN=/usr/lib/postgresql/15/bin

# As root the cluster belongs to the postgres system user (initdb refuses root).
if [[ $(id -u) -eq 0 ]]; then
    as_superuser() { runuser -u postgres -- "$@"; }
    SUPERUSER=postgres
else
    as_superuser() { "$@"; }
    SUPERUSER=$(id -un)
fi
mkdir "$WORK/data" "$WORK/run"
[[ $(id -u) -eq 0 ]] && chown postgres: "$WORK/data" "$WORK/run"
as_superuser "$PGBIN/initdb" -D "$WORK/data" -E UTF8 --locale=C.UTF-8 -U "$SUPERUSER" \
    --auth-local=peer --auth-host=scram-sha-256 >"$WORK/initdb.log" 2>&1 ||
    die "initdb: $(cat "$WORK/initdb.log")"
PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
as_superuser "$PGBIN/pg_ctl" -D "$WORK/data" -l "$WORK/data/server.log" -w -t 120 \
    -o "-k $WORK/run -p $PORT -c listen_addresses=127.0.0.1" start >/dev/null ||
    die "pg_ctl start: $(cat "$WORK/data/server.log")"
stop_cluster() {
    as_superuser "$PGBIN/pg_ctl" -D "$WORK/data" -m immediate -w stop >/dev/null 2>&1 || true
    cleanup_work
}
trap stop_cluster EXIT

# ---- the page's commands, as printed (groff's \- and \e read as - and \) ----
page=$(zcat "$ROOT/usr/share/man/man1/Orvanto.1.gz")
commands=$(sed -n '/server-install-begin/,/server-install-end/{/^\.\\"/d;p}' <<<"$page" |
    sed -e 's/\\-/-/g' -e 's/\\e/\\/g')
[[ $(grep -c . <<<"$commands") -ge 3 ]] || die "no server commands in Orvanto(1): $commands"
app_user=$(sed -n 's/^createuser .* \([a-z0-9_]*\)$/\1/p' <<<"$commands")
[[ -n "$app_user" ]] || die "the page creates no role: $commands"
# The package sits in the temporary root, not in /usr.
commands=${commands//\/usr\/share\/ostravel/$ROOT\/usr\/share\/ostravel}
printf '%s\n' "$commands" >"$WORK/install.sh"
chmod 644 "$WORK/install.sh"
password=$(/usr/bin/python3 -c 'import secrets, string; print("".join(secrets.choice(string.ascii_lowercase) for _ in range(7)))')
# createuser asks for the password twice; without a terminal (setsid) it reads standard input.
printf '%s\n%s\n' "$password" "$password" |
    as_superuser env PGHOST="$WORK/run" PGPORT="$PORT" setsid -w bash -e "$WORK/install.sh" \
        >"$WORK/install.log" 2>&1 || die "the page's commands failed: $(cat "$WORK/install.log")"

# ---- the programs' side: settings file, data source, check, one registration ----
(
    umask 077
    printf '[database]\nuser=%s\npassword=%s\n' "$app_user" "$password" >"$WORK/connection.ini"
)
mkdir "$WORK/etc"
cp /etc/odbcinst.ini "$WORK/etc/odbcinst.ini"
export ODBCSYSINI="$WORK/etc" ODBCINI="$WORK/odbc.ini" OSTRAVEL_CONFIG="$WORK/connection.ini"
unset OSTRAVEL_DB_USER OSTRAVEL_DB_PASSWORD
"$ROOT/usr/bin/ostravel-dsn" --server 127.0.0.1 --port "$PORT" >/dev/null ||
    die "ostravel-dsn could not write the data source"
check=$("$ROOT/usr/bin/ostravel-dsn" --check) || fail "check against the new server: $check"
[[ "$check" == "ok: varzelia_odbc_dbgrad connects as $app_user "* ]] || fail "check said: $check"

superuser_sql() {
    as_superuser "$PGBIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 -h "$WORK/run" -p "$PORT" -d ostravel "$@"
}
(
    umask 077
    printf '127.0.0.1:%s:*:%s:%s\n' "$PORT" "$app_user" "$password" >"$WORK/pgpass"
)
PGPASSFILE="$WORK/pgpass" "$PGBIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PORT" \
    -U "$app_user" -d ostravel -c "select spcadlocalizacao(41, 'Ala Nova')" >/dev/null ||
    fail "the application role cannot register a location"
[[ "$(superuser_sql -c "select nome from ostravel.localizacao where numlocaliz = 41")" == "Ala Nova" ]] ||
    fail "the location was not stored"
# What the page promises of the role: nothing in the cluster's other databases, no login for the owner, the log settings of load.sql.
PGPASSFILE="$WORK/pgpass" "$PGBIN/psql" -X -q -h 127.0.0.1 -p "$PORT" -U "$app_user" -d postgres \
    -c "select 1" >/dev/null 2>&1 && fail "the application role may connect to the database postgres"
[[ "$(superuser_sql -c "select rolcanlogin from pg_roles where rolname = 'ostravel_owner'")" == f ]] ||
    fail "ostravel_owner can log in"
superuser_sql -c "select array_to_string(setconfig, ',') from pg_db_role_setting s join pg_roles r on r.oid = s.setrole where r.rolname = '$app_user'" |
    grep -q 'log_min_error_statement=panic' || fail "the role's log settings are missing"
# The password went nowhere in the server's log.
! grep -qF "$password" "$WORK/data/server.log" || fail "the password is in the server's log"

exit $FAILED
