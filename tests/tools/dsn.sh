#!/usr/bin/env bash
# dsn.sh OSTRAVEL_DSN: writes the data source into odbc.ini files of its own (ODBCINI,
# ODBCSYSINI), reads them back, and checks the connection with the test cluster's settings.
set -euo pipefail
readonly DSN_TOOL="$1"
: "${OSTRAVEL_TEST_DBDIR:?the database tests run under ctest, which starts the cluster}"
PORT=$(cat "$OSTRAVEL_TEST_DBDIR/port")
APP_PASSWORD=$(sed -n 's/^password=//p' "$OSTRAVEL_TEST_DBDIR/connection.ini")

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"; [[ -z "${mute_pid:-}" ]] || kill "$mute_pid" 2>/dev/null; true' EXIT
FAILED=0
fail() {
    echo "FAIL: $*" >&2
    FAILED=1
}

# A machine whose driver is registered as Debian does it, log files on.
mkdir "$TMP/etc"
cp /etc/odbcinst.ini "$TMP/etc/odbcinst.ini"
grep -q '^CommLog=1' "$TMP/etc/odbcinst.ini" || fail "the copied odbcinst.ini has no CommLog=1"
export ODBCSYSINI="$TMP/etc" ODBCINI="$TMP/user.ini"
# An older data source with keys that must not survive.
printf '[varzelia_odbc_dbgrad]\nDriver = old\npqopt = host=a,b\nServername = old\n' >"$ODBCINI"

# run ARGS...: the tool's exit code, standard output and standard error in $rc, $out, $err.
run() {
    set +e
    "$DSN_TOOL" "$@" >"$TMP/out" 2>"$TMP/err"
    rc=$?
    set -e
    out=$(cat "$TMP/out")
    err=$(cat "$TMP/err")
}
# section FILE NAME: the "key=value" lines of one section, blanks around "=" removed.
section() {
    awk -v s="[$2]" '/^\[/ { on = ($0 == s); next } on && NF' "$1" | sed 's/ *= */=/'
}

count_before=$(section "$TMP/etc/odbcinst.ini" "PostgreSQL Unicode" | grep '^UsageCount=')

# ---- bad arguments: a usage line and exit code 2, nothing written ----
before=$(cat "$ODBCINI")
while IFS='|' read -r why args; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    run $args
    [[ $rc -eq 2 ]] || fail "$why: exit code $rc, not 2"
    [[ "$(tail -n 1 <<<"$err")" == "usage: ostravel-dsn "* ]] || fail "$why: no usage line: $err"
    [[ -z "$out" ]] || fail "$why: printed $out"
done <<'CASES'
no argument|
no server|--user-dsn --port 5432
server without value|--server
unknown argument|--server db1 --verbose
port out of range|--server db1 --port 70000
port not a number|--server db1 --port=54x
two scopes|--server db1 --user-dsn --system-dsn
the same server twice|--server db1 --server db1
a port after the colon out of range|--server db1:70000
no host before the colon|--server :5432
a comma in a listed host|--server db1,db2 --server db3
check with the pooler switch|--check --pooler
a separator in the host|--server db1;Debug=1
check with other arguments|--check --server db1
value for a switch|--check=yes
an unknown TLS mode|--server db1 --sslmode verify
a TLS mode in another case|--server db1 --sslmode VERIFY-FULL
a relative root certificate|--server db1 --sslmode verify-full --sslrootcert root.crt
a root certificate that is not there|--server db1 --sslmode verify-full --sslrootcert /nonexistent/root.crt
a root certificate without a verifying mode|--server db1 --sslmode require --sslrootcert /etc/hostname
check with a TLS mode|--check --sslmode verify-full
TLS that a server may decline|--server db1 --sslmode prefer
TLS that a server may decline, allow|--server db1 --sslmode allow
no TLS but through the TLS mode|--server db1 --sslmode disable
plain TCP with a TLS mode|--server db1 --no-tls --sslmode require
plain TCP with a root certificate|--server db1 --no-tls --sslrootcert /etc/hostname
check with plain TCP|--check --no-tls
value for plain TCP|--server db1 --no-tls=yes
a pooler without a root certificate|--server db1:6432 --pooler
a pooler with TLS not verified|--server db1:6432 --pooler --sslmode require
fronts without a root certificate|--front f1 --front f2
a socket folder beside a network server|--server /var/run/postgresql --server db1
servers and fronts together|--server db1 --front f1
fronts and servers together|--front f1 --server db1
fronts with the pooler switch|--front f1 --front f2 --pooler
the same front twice|--front f1:6432 --front f1:6432
a comma in a listed front|--front f1,f2 --front f3
check with a front|--check --front f1
front without value|--front
CASES
[[ "$(cat "$ODBCINI")" == "$before" ]] || fail "bad arguments changed $ODBCINI"

# ---- the user data source, replaced whole; the driver's log files off ----
# Over the network TLS is the default, the login bound to it: the test cluster, which has no
# TLS, is refused before any password goes.
run --server 127.0.0.1 --port "$PORT" --database ostravel
[[ $rc -eq 0 && "$out" == *", sslmode require, channel binding required" ]] ||
    fail "writing the default data source: exit code $rc: $out $err"
expected=$'Description=Ostravel (Orvanto and Quelbrin)\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort='"$PORT"$'\npqopt=channel_binding=require\nSSLMode=require\nDatabase=ostravel\nCommLog=0\nDebug=0'
[[ "$(section "$ODBCINI" varzelia_odbc_dbgrad)" == "$expected" ]] ||
    fail "the default data source reads back as: $(section "$ODBCINI" varzelia_odbc_dbgrad)"
run --check
[[ $rc -eq 1 && "$out" == "failed: "*"SQLSTATE 08001"*"server does not support SSL, but SSL was required" ]] ||
    fail "check of the default data source against a server without TLS: exit code $rc: $out $err"
# Plain TCP, on purpose, to the test cluster on this machine.
run --server 127.0.0.1 --port "$PORT" --database ostravel --no-tls
[[ $rc -eq 0 ]] || fail "writing the user data source: exit code $rc: $err"
[[ "$out" == *"$ODBCINI"*", plain TCP without TLS" ]] || fail "the report does not name $ODBCINI and plain TCP: $out"
expected=$'Description=Ostravel (Orvanto and Quelbrin)\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort='"$PORT"$'\nSSLMode=disable\nDatabase=ostravel\nCommLog=0\nDebug=0'
[[ "$(section "$ODBCINI" varzelia_odbc_dbgrad)" == "$expected" ]] ||
    fail "the data source reads back as: $(section "$ODBCINI" varzelia_odbc_dbgrad)"
driver=$(section "$ODBCSYSINI/odbcinst.ini" "PostgreSQL Unicode")
grep -qx 'CommLog=0' <<<"$driver" && grep -qx 'Debug=0' <<<"$driver" ||
    fail "the driver's log files are not off: $driver"
count=$(grep '^UsageCount' <<<"$driver")
[[ "$count" == "$count_before" ]] || fail "the driver's $count_before became $count"
# Once off, a second run leaves the driver alone.
run --server 127.0.0.1 --port "$PORT" --no-tls
[[ $rc -eq 0 ]] || fail "writing again: exit code $rc: $err"
[[ "$(section "$ODBCSYSINI/odbcinst.ini" "PostgreSQL Unicode")" == "$driver" ]] ||
    fail "the second run changed the driver ($count before)"

# ---- --check: one line, the exit code says it ----
run --check
[[ $rc -eq 0 && "$out" == "ok: varzelia_odbc_dbgrad connects as "*" and reads the lookups; server side 1.1; not encrypted" ]] ||
    fail "check of a working data source: exit code $rc: $out $err"
[[ $(wc -l <"$TMP/out") -eq 1 && -z "$err" ]] || fail "check printed more than one line: $out $err"

wrong=zqxjkvw
OSTRAVEL_DB_PASSWORD=$wrong run --check
[[ $rc -eq 1 && "$out" == "failed: varzelia_odbc_dbgrad as "*"SQLSTATE 08001"*"password authentication failed"* ]] ||
    fail "check with a wrong password: exit code $rc: $out $err"
[[ "$out$err" != *"$wrong"* && "$out$err" != *"$APP_PASSWORD"* ]] || fail "a password was printed: $out"
[[ $(wc -l <"$TMP/out") -eq 1 && -z "$err" ]] || fail "check printed more than one line: $out $err"

# A port where nothing listens (taken from the kernel and given back).
closed=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
run --server 127.0.0.1 --port "$closed"
[[ $rc -eq 0 ]] || fail "writing a data source with a closed port: exit code $rc: $err"
run --check
[[ $rc -eq 1 && "$out" == "failed: "*"SQLSTATE 08001"*"$closed"* ]] ||
    fail "check against a closed port: exit code $rc: $out $err"

# ---- a primary and its standby: one pqopt host list, the dead server first is skipped ----
run --server "127.0.0.1:$closed" --server 127.0.0.1 --port "$PORT" --no-tls
[[ $rc -eq 0 && "$out" == *"server 127.0.0.1 port $closed, server 127.0.0.1 port $PORT"* ]] ||
    fail "writing two servers: exit code $rc: $out $err"
expected=$'Description=Ostravel (Orvanto and Quelbrin)\nDriver=PostgreSQL Unicode\npqopt=host=127.0.0.1,127.0.0.1 port='"$closed,$PORT"$' target_session_attrs=read-write connect_timeout=5\nSSLMode=disable\nDatabase=ostravel\nCommLog=0\nDebug=0'
[[ "$(section "$ODBCINI" varzelia_odbc_dbgrad)" == "$expected" ]] ||
    fail "two servers read back as: $(section "$ODBCINI" varzelia_odbc_dbgrad)"
run --check
[[ $rc -eq 0 && "$out" == "ok: "* ]] || fail "check with the first server down: exit code $rc: $out $err"

# A first server that takes the connection and never answers (a frozen machine) is given up
# after the data source's connect_timeout, and the next one is used.
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(64)
print(s.getsockname()[1], flush=True); time.sleep(300)' >"$TMP/mute" &
mute_pid=$!
for _ in $(seq 1 100); do
    [[ -s "$TMP/mute" ]] && break
    sleep 0.1
done
mute=$(cat "$TMP/mute")
run --server "127.0.0.1:$mute" --server "127.0.0.1:$PORT" --no-tls
[[ $rc -eq 0 ]] || fail "writing a mute server first: exit code $rc: $err"
set +e
out=$(timeout 120 "$DSN_TOOL" --check 2>&1)
rc=$?
set -e
kill "$mute_pid"
mute_pid=""
[[ $rc -eq 0 && "$out" == "ok: "* ]] || fail "check with a mute first server: exit code $rc: $out"

# ---- through a pooler: each call in one exchange ----
run --server "127.0.0.1:$PORT" --pooler --no-tls
[[ $rc -eq 0 && "$out" == *"through a pooler"* ]] || fail "writing for a pooler: exit code $rc: $out $err"
expected=$'Description=Ostravel (Orvanto and Quelbrin)\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort='"$PORT"$'\nSSLMode=disable\nUseServerSidePrepare=1\nDatabase=ostravel\nCommLog=0\nDebug=0'
[[ "$(section "$ODBCINI" varzelia_odbc_dbgrad)" == "$expected" ]] ||
    fail "the pooler's data source reads back as: $(section "$ODBCINI" varzelia_odbc_dbgrad)"

# ---- fronts (PgBouncer in front of HAProxy): any that answers, each call in one exchange ----
# Every front leads to the leader: no read-write question (a round trip at each connect).
run --front f1.example.org --front f2.example.org:7432 --no-tls
[[ $rc -eq 0 && "$out" == *"server f1.example.org port 6432, server f2.example.org port 7432"*", through fronts (PgBouncer and HAProxy), plain TCP without TLS" ]] ||
    fail "writing two fronts: exit code $rc: $out $err"
expected=$'Description=Ostravel (Orvanto and Quelbrin)\nDriver=PostgreSQL Unicode\npqopt=host=f1.example.org,f2.example.org port=6432,7432 connect_timeout=5\nSSLMode=disable\nUseServerSidePrepare=1\nDatabase=ostravel\nCommLog=0\nDebug=0'
[[ "$(section "$ODBCINI" varzelia_odbc_dbgrad)" == "$expected" ]] ||
    fail "two fronts read back as: $(section "$ODBCINI" varzelia_odbc_dbgrad)"
run --front f1.example.org --port 6000 --no-tls
expected=$'Description=Ostravel (Orvanto and Quelbrin)\nDriver=PostgreSQL Unicode\nServername=f1.example.org\nPort=6000\nSSLMode=disable\nUseServerSidePrepare=1\nDatabase=ostravel\nCommLog=0\nDebug=0'
[[ $rc -eq 0 && "$(section "$ODBCINI" varzelia_odbc_dbgrad)" == "$expected" ]] ||
    fail "one front on --port reads back as: $(section "$ODBCINI" varzelia_odbc_dbgrad)"
# A front that is down is skipped for the next one.
run --front "127.0.0.1:$closed" --front "127.0.0.1:$PORT" --no-tls
[[ $rc -eq 0 ]] || fail "writing a closed front first: exit code $rc: $err"
run --check
[[ $rc -eq 0 && "$out" == "ok: "* ]] || fail "check with the first front down: exit code $rc: $out $err"

# ---- TLS: psqlODBC's SSLMode, libpq's sslrootcert in pqopt (beside a host list too) ----
touch "$TMP/root.crt" "$TMP/my root.crt"
before=$(cat "$ODBCINI")
run --server db1.example.org --sslmode verify-full --sslrootcert "$TMP/my root.crt"
[[ $rc -eq 2 && "$err" == *"is not an absolute path without blanks"* && "$(cat "$ODBCINI")" == "$before" ]] ||
    fail "a root certificate with a blank in its path: exit code $rc: $err"
# what|arguments (@ROOT@: the root certificate)|the report's end|the keys between Driver and Database
while IFS='|' read -r what args report keys; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    run ${args//@ROOT@/$TMP/root.crt}
    keys=${keys//@ROOT@/$TMP/root.crt} report=${report//@ROOT@/$TMP/root.crt}
    [[ $rc -eq 0 && "$out" == *"$report" ]] || fail "$what: exit code $rc: $out $err"
    expected=$'Description=Ostravel (Orvanto and Quelbrin)\nDriver=PostgreSQL Unicode\n'"${keys//;/$'\n'}"$'\nDatabase=ostravel\nCommLog=0\nDebug=0'
    [[ "$(section "$ODBCINI" varzelia_odbc_dbgrad)" == "$expected" ]] ||
        fail "$what reads back as: $(section "$ODBCINI" varzelia_odbc_dbgrad)"
done <<'CASES'
no TLS option|--server db1.example.org|, sslmode require, channel binding required|Servername=db1.example.org;Port=5432;pqopt=channel_binding=require;SSLMode=require
sslmode require|--server db1.example.org --sslmode require|, sslmode require, channel binding required|Servername=db1.example.org;Port=5432;pqopt=channel_binding=require;SSLMode=require
verify-full and a root|--server db1.example.org --sslmode verify-full --sslrootcert @ROOT@|, sslmode verify-full, channel binding required, root certificate @ROOT@|Servername=db1.example.org;Port=5432;pqopt=sslrootcert=@ROOT@ channel_binding=require;SSLMode=verify-full
a root alone|--server db1.example.org --sslrootcert @ROOT@|, sslmode verify-full, channel binding required, root certificate @ROOT@|Servername=db1.example.org;Port=5432;pqopt=sslrootcert=@ROOT@ channel_binding=require;SSLMode=verify-full
verify-ca and a root|--server db1.example.org --sslmode verify-ca --sslrootcert @ROOT@|, sslmode verify-ca, channel binding required, root certificate @ROOT@|Servername=db1.example.org;Port=5432;pqopt=sslrootcert=@ROOT@ channel_binding=require;SSLMode=verify-ca
two servers and a root|--server db1.example.org --server db2.example.org:5433 --sslmode verify-full --sslrootcert @ROOT@|, sslmode verify-full, channel binding required, root certificate @ROOT@|pqopt=host=db1.example.org,db2.example.org port=5432,5433 target_session_attrs=read-write connect_timeout=5 sslrootcert=@ROOT@ channel_binding=require;SSLMode=verify-full
two servers, no TLS option|--server db1.example.org --server db2.example.org|, sslmode require, channel binding required|pqopt=host=db1.example.org,db2.example.org port=5432,5432 target_session_attrs=read-write connect_timeout=5 channel_binding=require;SSLMode=require
a pooler and a root (PgBouncer binds no login to TLS)|--server pooler.example.org:6432 --pooler --sslrootcert @ROOT@|, through a pooler, sslmode verify-full, root certificate @ROOT@|Servername=pooler.example.org;Port=6432;pqopt=sslrootcert=@ROOT@;SSLMode=verify-full;UseServerSidePrepare=1
fronts and a root|--front f1.example.org --front f2.example.org --sslrootcert @ROOT@|, through fronts (PgBouncer and HAProxy), sslmode verify-full, root certificate @ROOT@|pqopt=host=f1.example.org,f2.example.org port=6432,6432 connect_timeout=5 sslrootcert=@ROOT@;SSLMode=verify-full;UseServerSidePrepare=1
a pooler verify-ca with libpq's own root|--server pooler.example.org:6432 --pooler --sslmode verify-ca|, through a pooler, sslmode verify-ca|Servername=pooler.example.org;Port=6432;SSLMode=verify-ca;UseServerSidePrepare=1
a Unix socket folder, where TLS does not go|--server /var/run/postgresql|/var/run/postgresql port 5432, database ostravel|Servername=/var/run/postgresql;Port=5432
CASES

# A settings problem is a failed check too, with the file's name.
printf '[database]\npassword=%s\n' "$APP_PASSWORD" >"$TMP/open.ini"
chmod 644 "$TMP/open.ini"
OSTRAVEL_CONFIG="$TMP/open.ini" run --check
[[ $rc -eq 1 && "$out" == "failed: "*"$TMP/open.ini"* && "$out" != *"$APP_PASSWORD"* ]] ||
    fail "check with a settings file others can read: exit code $rc: $out $err"

# ---- the system data source goes to ODBCSYSINI's odbc.ini ----
run --system-dsn --server /var/run/postgresql --database other
[[ $rc -eq 0 ]] || fail "writing the system data source: exit code $rc: $err"
section "$ODBCSYSINI/odbc.ini" varzelia_odbc_dbgrad | grep -qx 'Servername=/var/run/postgresql' ||
    fail "the system data source reads back as: $(section "$ODBCSYSINI/odbc.ini" varzelia_odbc_dbgrad)"
section "$ODBCSYSINI/odbc.ini" varzelia_odbc_dbgrad | grep -qx 'Database=other' ||
    fail "the system data source has not the database given"

exit $FAILED
