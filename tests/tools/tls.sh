#!/usr/bin/env bash
# tls.sh SOURCE_DIR OSTRAVEL_DSN REGISTRATION_WORKER: a server reached over TLS, set up with the
# commands of ostravel-server(8) (NETWORK AND TLS) on a cluster of the test's own, with
# certificates of a throwaway root. The programs' data source written by ostravel-dsn with
# sslmode verify-full: the check says encrypted, the data module registers and every one of its
# connections is encrypted; a connection without TLS is refused, and so are a host name the
# certificate does not name and a root that did not sign it, with the reason in the log line.
# Each installation has its line (production and training), and a training line of the first
# release admits its login again once the page's command names the new group. A root
# certificate a clerk cannot read, or a key in its place, is refused before connecting with the
# file named; a password with blanks at its ends reads from the settings file.
# The page's example names are replaced by the test's: db.example.org by localhost, the
# server's network and address by 127.0.0.1, Debian's cluster folder by the test's, its restart
# by pg_ctl's.
SRC="$1" DSN_TOOL="$2" WORKER="$3"
source "$SRC/tests/server/lib.sh"
source "$SRC/tests/server/cluster.sh"
source "$SRC/tests/server/page.sh"
trap 'stop_own_clusters; rm -rf "$TEST_TMP"' EXIT
chmod 755 "$TEST_TMP"
PATH="$(dirname "$DSN_TOOL"):$PATH"
export PATH OSTRAVEL_SERVER_COMMAND="$SRC/server/ostravel-server"
PAGE=$(cat "$SRC/packaging/man/ostravel-server.8.in")
PW=$(LC_ALL=C tr -dc 'a-z' < <(head -c 400 /dev/urandom) | head -c 12)
WORK="$TEST_TMP/work"
mkdir "$WORK"
chmod 755 "$WORK"

start_own_cluster "$TEST_TMP/cluster"
DATA="$OWN_DIR/data"
# Only the page's line may admit the programs' login from the network: initdb's own host lines go.
as_server sed -i '/^host/d' "$DATA/pg_hba.conf"
own_sql postgres -c "alter system set log_connections = on" -c "select pg_reload_conf()" >/dev/null

# block NAME: the page's block with the test's names, run in WORK.
own_restart() { as_server "$PGBIN/pg_ctl" -D "$DATA" -l "$DATA/server.log" -w -t 120 restart >/dev/null; }
# A reload, waited for: the server has read its files again once its load time has changed.
own_reload() {
    local before
    before=$(own_sql postgres -c 'select pg_conf_load_time()')
    as_server "$PGBIN/pg_ctl" -D "$DATA" reload >/dev/null
    until [[ "$(own_sql postgres -c 'select pg_conf_load_time()')" != "$before" ]]; do sleep 0.1; done
}
export -f own_restart own_reload as_server own_sql
export PGBIN DATA
block() {
    local commands
    commands=$(page_block "$PAGE" "$1")
    [[ -n "$commands" ]] || { fail "ostravel-server(8) has no block $1"; return; }
    commands=$(sed -e "s/--server db\.example\.org /--server localhost:$OWN_PORT /" -e 's/db\.example\.org/localhost/g' -e 's/192\.168\.10\.5/127.0.0.1/g' \
        -e 's|192\.168\.10\.0/24|127.0.0.1/32|g' -e "s|/etc/postgresql/15/main|$DATA|g" \
        -e 's|^systemctl restart postgresql@15-main$|own_restart|' \
        -e 's|^systemctl reload postgresql@15-main$|own_reload|' \
        -e "s|/etc/ostravel/|$WORK/etc-ostravel/|g" <<<"$commands")
    [[ $(id -u) -eq 0 ]] || commands=${commands//install -o postgres -g postgres/install}
    run_block "$commands" "$WORK" "$PW" >"$WORK/$1.out" 2>&1 || fail "the page's $1 commands: $(cat "$WORK/$1.out")"
}
block tls-certificates
block tls-server
expect_equal "the server runs with TLS" "on" "$(own_sql postgres -c 'show ssl')"

# The installation and its login, as the page's INSTALLING does it.
createuser_out=$(printf '%s\n%s\n' "$PW" "$PW" | setsid -w createuser --login --pwprompt ulmar42 2>&1) ||
    fail "createuser: $createuser_out"
"$OSTRAVEL_SERVER_COMMAND" install --database ostravel --login ulmar42 >/dev/null || fail "ostravel-server install"
createuser_out=$(printf '%s\n%s\n' "$PW" "$PW" | setsid -w createuser --login --pwprompt treino01 2>&1) ||
    fail "createuser: $createuser_out"
"$OSTRAVEL_SERVER_COMMAND" install --database treino --login treino01 >/dev/null || fail "ostravel-server install --database treino"
# tls_psql LOGIN DB: the first error of a login's query over TLS, or "ok".
tls_psql() {
    PGPASSWORD=$PW "$PGBIN/psql" -X -w -q -A -t "host=localhost port=$OWN_PORT dbname=$2 user=$1 sslmode=verify-full sslrootcert=$WORK/root.crt" \
        -c 'select 1' 2>&1 | sed -n 's/^.*FATAL:  //p; s/^1$/ok/p' | head -n 1
}
while IFS='|' read -r login db expected; do
    expect_equal "$login to $db over TLS" "$expected" "$(tls_psql "$login" "$db")"
done <<EOF
treino01|treino|ok
ulmar42|ostravel|ok
treino01|ostravel|no pg_hba.conf entry for host "127.0.0.1", user "treino01", database "ostravel", SSL encryption
EOF
# A training line of the first release names the group that the upgrade moves it from: the
# training login is refused until the page's command names its new group.
as_server sed -i 's/^hostssl treino +treino_app /hostssl treino +ostravel_app /' "$DATA/pg_hba.conf"
own_reload
expect_equal "a 1.0 training line admits no training login" \
    'no pg_hba.conf entry for host "127.0.0.1", user "treino01", database "treino", SSL encryption' \
    "$(tls_psql treino01 treino)"
block hba-move
expect_equal "the page's command gives the training line its new group" ok "$(tls_psql treino01 treino)"

# A root of another site, which did not sign the server's certificate.
openssl req -new -x509 -days 2 -nodes -subj "/CN=Another root" -keyout "$WORK/other.key" \
    -out "$WORK/other.crt" 2>/dev/null

# The workstation: its settings and its own odbc.ini files.
export ODBCSYSINI="$WORK" ODBCINI="$WORK/odbc.ini" HOME="$WORK"
printf '[PostgreSQL Unicode]\nDriver = psqlodbcw.so\nCommLog = 0\nDebug = 0\n' >"$WORK/odbcinst.ini"
for f in /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so; do
    [[ -f "$f" ]] && sed -i "s|^Driver = .*|Driver = $f|" "$WORK/odbcinst.ini" && break
done
(
    umask 077
    printf '[database]\nuser=ulmar42\npassword=%s\n' "$PW" >"$WORK/connection.ini"
)
export OSTRAVEL_CONFIG="$WORK/connection.ini"

# The page's workstation commands (with the server's port).
block tls-workstation
[[ "$(tail -n 1 "$WORK/tls-workstation.out")" =~ ^ok:\ varzelia_odbc_dbgrad\ connects\ as\ ulmar42\ and\ reads\ the\ lookups\;\ server\ side\ 1\.1\;\ encrypted\ \(TLSv1\.[23],\ [A-Z0-9_-]+\)$ ]] ||
    fail "the check over TLS said: $(cat "$WORK/tls-workstation.out")"
grep -qx 'SSLMode=verify-full' <(sed 's/ *= */=/' "$ODBCINI") &&
    grep -qx "pqopt=sslrootcert=$WORK/etc-ostravel/root.crt channel_binding=require" <(sed 's/ *= */=/' "$ODBCINI") ||
    fail "the data source does not read back with SSLMode, sslrootcert and the channel binding: $(cat "$ODBCINI")"
expect_equal "the page installs the root certificate readable by every user" 644 "$(stat -c %a "$WORK/etc-ostravel/root.crt")"

# Without TLS options the data source asks for TLS with the SCRAM login bound to it (SSLMode
# require, channel_binding=require, which libpq meets only with SCRAM-SHA-256-PLUS over TLS), and
# this server admits it; a root certificate alone is verify-full.
while IFS='|' read -r what args keys; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    "$DSN_TOOL" --server "localhost:$OWN_PORT" ${args//@ROOT@/$WORK/etc-ostravel/root.crt} >/dev/null ||
        fail "$what: ostravel-dsn could not write the data source"
    keys=${keys//@ROOT@/$WORK/etc-ostravel/root.crt}
    [[ "$(sed -n 's/ *= */=/; /^\(SSLMode\|pqopt\)=/p' "$ODBCINI")" == "${keys//;/$'\n'}" ]] ||
        fail "$what: the data source reads back as: $(cat "$ODBCINI")"
    out=$("$DSN_TOOL" --check 2>&1) || true
    [[ "$out" =~ ^ok:\ varzelia_odbc_dbgrad\ connects\ as\ ulmar42\ .*\ encrypted\ \(TLSv1\.[23], ]] ||
        fail "$what: the check said: $out"
done <<EOF
no TLS option||pqopt=channel_binding=require;SSLMode=require
a root certificate alone|--sslrootcert @ROOT@|pqopt=sslrootcert=@ROOT@ channel_binding=require;SSLMode=verify-full
EOF

# A clerk's user meets the root certificate as the administrator left it. As root the test is
# that clerk as the user nobody, with a settings file of its own; another user makes the file
# unreadable to itself (mode 000). Mode 600, owned by root (the certificates' umask), and a key in
# place of the certificate are refused before connecting, naming the file and the fix.
clerk_check() {
    if [[ $(id -u) -eq 0 ]]; then
        mkdir -p "$WORK/clerk"
        install -o nobody -m 600 "$WORK/connection.ini" "$WORK/clerk/connection.ini"
        runuser -u nobody -- env HOME="$WORK/clerk" OSTRAVEL_CONFIG="$WORK/clerk/connection.ini" "$DSN_TOOL" --check 2>&1
    else
        "$DSN_TOOL" --check 2>&1
    fi
}
chmod a+r "$ODBCINI" "$ODBCSYSINI/odbcinst.ini"
unreadable=600 reader=nobody
[[ $(id -u) -eq 0 ]] || unreadable=000 reader=$(id -un)
chmod "$unreadable" "$WORK/etc-ostravel/root.crt"
out=$(clerk_check) && fail "the check with a root certificate the clerk cannot read passed: $out"
expect_equal "a root certificate the clerk cannot read: the check's line" \
    "failed: varzelia_odbc_dbgrad as ulmar42: SQLSTATE 08001, native 0: The root certificate $WORK/etc-ostravel/root.crt that the data source varzelia_odbc_dbgrad names (sslrootcert) cannot be read by $reader (Permission denied, mode 0$unreadable, owner root): install it readable by every user, with install -m 644 root.crt $WORK/etc-ostravel/root.crt" \
    "$out"
chmod 644 "$WORK/etc-ostravel/root.crt"
out=$(clerk_check) || fail "the clerk's check with the root certificate of mode 644: $out"
[[ "$out" == "ok: varzelia_odbc_dbgrad connects as ulmar42 "*"encrypted"* ]] || fail "the clerk's check said: $out"
cp "$WORK/etc-ostravel/root.crt" "$WORK/root.crt.kept"
cp "$WORK/root.key" "$WORK/etc-ostravel/root.crt"
chmod 644 "$WORK/etc-ostravel/root.crt"
out=$("$WORKER" 9 0 1 </dev/null 2>&1) || true
expect_equal "a key in place of the root certificate: the registration's log line" 1 \
    "$(grep -c "ostravel.settings: .*SQLSTATE 08001, native 0: The root certificate $WORK/etc-ostravel/root.crt that the data source varzelia_odbc_dbgrad names (sslrootcert) holds no certificate" <<<"$out" || true)"
cp "$WORK/root.crt.kept" "$WORK/etc-ostravel/root.crt"

# A password that begins and ends with a blank reads from the settings file as it does from
# OSTRAVEL_DB_PASSWORD.
own_sql postgres -c "create role espacos login password ' lead trail '" >/dev/null
"$OSTRAVEL_SERVER_COMMAND" install --database ostravel --login espacos >/dev/null || fail "install --login espacos"
(
    umask 077
    printf '[database]\nuser=espacos\npassword= lead trail \n' >"$WORK/blanks.ini"
)
out=$(OSTRAVEL_CONFIG="$WORK/blanks.ini" "$DSN_TOOL" --check 2>&1) || true
[[ "$out" == "ok: varzelia_odbc_dbgrad connects as espacos "* ]] || fail "a password with blanks at its ends from the file: $out"
out=$(OSTRAVEL_CONFIG="$WORK/blanks.ini" OSTRAVEL_DB_PASSWORD=' lead trail ' "$DSN_TOOL" --check 2>&1) || true
[[ "$out" == "ok: varzelia_odbc_dbgrad connects as espacos "* ]] || fail "the same password from the environment: $out"

# The data module registers over it, every connection of the login encrypted.
connections_before=$( (grep 'connection authorized: user=ulmar42' "$DATA/server.log" || true) | wc -l)
out=$("$WORKER" 7 0 1 </dev/null 2>&1) || true
expect_equal "the data module registers over verify-full" "stored location 7000" "$(grep '^stored location' <<<"$out")"
expect_equal "its location is on the server" "1" \
    "$(own_sql ostravel -c 'select count(*) from ostravel.localizacao where numlocaliz = 7000')"
authorized=$( (grep 'connection authorized: user=ulmar42' "$DATA/server.log" || true) | tail -n +$((connections_before + 1)))
[[ -n "$authorized" ]] || fail "the server logged no connection of the data module"
if grep -v 'SSL enabled (protocol=TLSv1\.[23]' <<<"$authorized" | grep -q .; then
    fail "a connection of the data module was not encrypted: $authorized"
else
    pass "every connection of the data module was encrypted ($(wc -l <<<"$authorized"))"
fi

# Without TLS the page's line does not admit the login.
out=$(PGPASSWORD=$PW "$PGBIN/psql" -X -w "host=127.0.0.1 port=$OWN_PORT dbname=ostravel user=ulmar42 sslmode=disable" -c 'select 1' 2>&1) &&
    fail "a connection without TLS was admitted" ||
    expect_equal "a connection without TLS is refused" 1 "$(grep -c 'no pg_hba.conf entry for host "127.0.0.1", user "ulmar42", database "ostravel", no encryption' <<<"$out")"

# A wrong host name and an untrusted root: the check and a registration are refused, with the
# reason in one line; nothing is stored.
while IFS='|' read -r what server mode root reason; do
    # shellcheck disable=SC2086 # the mode's arguments are split on purpose
    "$DSN_TOOL" --server "$server:$OWN_PORT" $mode --sslrootcert "$WORK/$root" >/dev/null ||
        fail "$what: ostravel-dsn could not write the data source"
    rc=0
    out=$("$DSN_TOOL" --check 2>&1) || rc=$?
    [[ $rc -eq 1 && "$out" == "failed: varzelia_odbc_dbgrad as ulmar42: SQLSTATE 08001"*"$reason"* ]] ||
        fail "$what: the check said ($rc): $out"
    out=$("$WORKER" 8 0 1 </dev/null 2>&1) || true
    [[ "$out" == *"failed 08001"* ]] || fail "$what: the registration was not refused: $out"
    expect_equal "$what: one log line with the reason" 1 \
        "$(grep -c "ostravel.db: .*SQLSTATE 08001.*$reason" <<<"$out" || true)"
done <<EOF
a host name the certificate does not name|127.0.0.1|--sslmode verify-full|root.crt|does not match host name "127.0.0.1"
a root that did not sign the certificate|localhost|--sslmode verify-full|other.crt|certificate verify failed
a root alone that did not sign the certificate|localhost||other.crt|certificate verify failed
EOF
expect_equal "the refused registrations stored nothing" "0" \
    "$(own_sql ostravel -c 'select count(*) from ostravel.localizacao where numlocaliz = 8000')"
finish
