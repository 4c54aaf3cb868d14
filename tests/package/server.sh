#!/usr/bin/env bash
# server.sh PACKAGE_DIR VERSION: the package ostravel-server, its files, dependencies (no Qt, no X)
# and lintian; then the server side installed on a fresh PostgreSQL cluster by the installing
# commands of ostravel-server(8) alone, as printed, with the unpacked command; the programs' data
# source, written by the desktop package's ostravel-dsn, connects and a registration is stored.
PACKAGE=ostravel-server source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
readonly VERSION="$2"

# ---- the package: name, architecture, dependencies, files, manual page, lintian ----
[[ "$(basename "$DEB")" == "ostravel-server_${VERSION}_all.deb" ]] || fail "the package is named $(basename "$DEB")"
[[ "$(dpkg-deb -f "$DEB" Architecture)" == all ]] || fail "architecture $(dpkg-deb -f "$DEB" Architecture)"
depends=$(dpkg-deb -f "$DEB" Depends)
expect_depends="python3, postgresql-client (>= 15) | postgresql-client-15"
[[ "$depends" == "$expect_depends" ]] || fail "Depends: $depends"
for f in usr/sbin/ostravel-server usr/share/ostravel-server/postgresql/install.sql \
    usr/share/ostravel-server/postgresql/load.sql usr/share/ostravel-server/postgresql/upgrade/1.0--1.1.sql \
    usr/share/man/man8/ostravel-server.8.gz usr/share/doc/ostravel-server/copyright \
    usr/share/doc/ostravel-server/changelog.gz; do
    [[ -f "$ROOT/$f" ]] || fail "the package has no /$f"
done
[[ -x "$ROOT/usr/sbin/ostravel-server" ]] || fail "/usr/sbin/ostravel-server is not executable"
# It answers --version as the other programs do, without a server.
out=$(env -u PGHOST PGPORT=1 "$ROOT/usr/sbin/ostravel-server" --version 2>&1) || fail "ostravel-server --version failed: $out"
[[ "$out" == "ostravel-server $VERSION" ]] || fail "ostravel-server --version said: $out"
# The templates of a Patroni cluster and its fronts: HAProxy takes its own, the others parse.
templates="$ROOT/usr/share/ostravel-server/templates"
out=$(haproxy -c -f "$templates/haproxy.cfg" 2>&1) || fail "haproxy -c refuses the template: $out"
out=$(/usr/bin/python3 -c 'import sys, yaml; c = yaml.safe_load(open(sys.argv[1]))
assert "etcd" in c and "etcd3" not in c, "not the v2 store"
d = c["bootstrap"]["dcs"]
assert d["synchronous_mode"] is True and d["synchronous_mode_strict"] is True, "not strict"
assert d["postgresql"]["use_pg_rewind"] is True and c["postgresql"]["authentication"]["rewind"]
assert c["watchdog"]["mode"] in ("automatic", "required")' "$templates/patroni.yml" 2>&1) ||
    fail "the Patroni template: $out"
# Its service's drop-in gives it the open files that its clients and pools take.
/usr/bin/python3 -c 'import configparser, sys; p = configparser.ConfigParser(); p.read(sys.argv[1])
assert p["pgbouncer"]["server_login_retry"] == "1" and p["pgbouncer"]["pool_mode"] == "transaction"
assert 0 < int(p["pgbouncer"]["client_login_timeout"]) <= 60
u = configparser.ConfigParser(); u.optionxform = str; u.read(sys.argv[2])
need = int(p["pgbouncer"]["max_client_conn"]) + 4 * int(p["pgbouncer"]["default_pool_size"]) + 64
assert int(u["Service"]["LimitNOFILE"]) >= need, (u["Service"]["LimitNOFILE"], need)' \
    "$templates/pgbouncer.ini" "$templates/pgbouncer.service.d-ostravel.conf" || fail "the PgBouncer template"
extra=$(dpkg-deb -c "$DEB" | awk '{ print $6 }' | grep -Ei 'test|bench|demo|seed|bin/[^o]' || true)
[[ -z "$extra" ]] || fail "files of the tests, the demonstration or other programs in the package: $extra"
page="$ROOT/usr/share/man/man8/ostravel-server.8.gz"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[[ -z "$warnings" ]] || fail "man -l ostravel-server.8.gz warns: $warnings"
footer=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | col -b | tail -n 1)
[[ "$footer" =~ ^"ostravel-server $VERSION"[[:space:]] ]] || fail "ostravel-server(8) footer: $footer"
out=$(lintian --fail-on error,warning "$DEB" 2>&1) || fail "lintian: $out"
grep -q '^[EW]: ' <<<"$out" && fail "lintian: $out"

# ---- a fresh cluster, and the page's installing commands as printed ----
# The desktop package's ostravel-dsn checks the data source.
dpkg-deb -x "$(ls "$PACKAGE_DIR"/ostravel_*.deb)" "$ROOT"
source "$(dirname "${BASH_SOURCE[0]}")/../server/cluster.sh"
trap 'stop_own_clusters; cleanup_work' EXIT
start_own_cluster "$WORK/cluster"
source "$(dirname "${BASH_SOURCE[0]}")/../server/page.sh"
commands=$(OSTRAVEL_SERVER_COMMAND="$ROOT/usr/sbin/ostravel-server" page_block "$(zcat "$page")" install)
[[ $(grep -c . <<<"$commands") -ge 3 ]] || die "no installing commands in ostravel-server(8): $commands"
app_user=$(sed -n 's/^createuser .* \([a-z0-9_]*\)$/\1/p' <<<"$commands")
[[ -n "$app_user" ]] || die "the page creates no role: $commands"
password=$(/usr/bin/python3 -c 'import secrets, string; print("".join(secrets.choice(string.ascii_lowercase) for _ in range(7)))')
run_block "$commands" "$WORK" "$password" >"$WORK/install.log" 2>&1 ||
    die "the page's commands failed: $(cat "$WORK/install.log")"
grep -qx "${VERSION%.*}" "$WORK/install.log" || fail "ostravel-server version did not print ${VERSION%.*}: $(cat "$WORK/install.log")"

# ---- the programs' side: settings file, data source, check, one registration ----
(
    umask 077
    printf '[database]\nuser=%s\npassword=%s\n' "$app_user" "$password" >"$WORK/connection.ini"
)
mkdir "$WORK/etc"
cp /etc/odbcinst.ini "$WORK/etc/odbcinst.ini"
export ODBCSYSINI="$WORK/etc" ODBCINI="$WORK/odbc.ini" OSTRAVEL_CONFIG="$WORK/connection.ini"
unset OSTRAVEL_DB_USER OSTRAVEL_DB_PASSWORD
"$ROOT/usr/bin/ostravel-dsn" --server 127.0.0.1 --port "$OWN_PORT" --no-tls >/dev/null ||
    die "ostravel-dsn could not write the data source"
check=$("$ROOT/usr/bin/ostravel-dsn" --check) || fail "check against the new server: $check"
[[ "$check" == "ok: varzelia_odbc_dbgrad connects as $app_user "* ]] || fail "check said: $check"
(
    umask 077
    printf '127.0.0.1:%s:*:%s:%s\n' "$OWN_PORT" "$app_user" "$password" >"$WORK/pgpass"
)
PGPASSFILE="$WORK/pgpass" "$PGBIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$OWN_PORT" \
    -U "$app_user" -d ostravel -c "select spcadlocalizacao(41, 'Ala Nova')" >/dev/null ||
    fail "the application role cannot register a location"
[[ "$(own_sql ostravel -c "select nome from ostravel.localizacao where numlocaliz = 41")" == "Ala Nova" ]] ||
    fail "the location was not stored"
# What the page promises: nothing in the cluster's other databases, no login for the owner, the
# log settings of each login.
PGPASSFILE="$WORK/pgpass" "$PGBIN/psql" -X -q -h 127.0.0.1 -p "$OWN_PORT" -U "$app_user" -d postgres \
    -c "select 1" >/dev/null 2>&1 && fail "the application role may connect to the database postgres"
[[ "$(own_sql ostravel -c "select rolcanlogin from pg_roles where rolname = 'ostravel_owner'")" == f ]] ||
    fail "ostravel_owner can log in"
own_sql ostravel -c "select array_to_string(setconfig, ',') from pg_db_role_setting s join pg_roles r on r.oid = s.setrole where r.rolname = '$app_user'" |
    grep -q 'log_min_error_statement=panic' || fail "the role's log settings are missing"
# The password went nowhere in the server's log.
! grep -qF "$password" "$OWN_DIR/data/server.log" || fail "the password is in the server's log"

exit $FAILED
