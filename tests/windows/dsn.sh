#!/usr/bin/env bash
# dsn.sh WINE_RUN OSTRAVEL_DSN.exe: the Windows build's ostravel-dsn in a Wine prefix of the
# test's own, run as an administrator types it: the data source written into the registry
# (read back with reg query) for the user and for the machine, an older one replaced whole, the
# driver's log switches turned off, a missing driver named; --check against the test cluster
# (under Wine the connection goes through the host's unixODBC and its ODBCINI, which Wine's
# odbc32 hands the calls to).
set -euo pipefail
readonly WINE_RUN="$1" DSN_TOOL="$2"
: "${OSTRAVEL_TEST_DBDIR:?the database tests run under ctest, which starts the cluster}"
PORT=$(cat "$OSTRAVEL_TEST_DBDIR/port")
TMP=$(mktemp -d)
export WINEPREFIX="$TMP/prefix"
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$TMP"' EXIT
FAILED=0
fail() {
    echo "FAIL: $*" >&2
    FAILED=1
}
"$WINE_RUN" --prefix >/dev/null 2>&1

# run ARGS...: the tool's exit code, standard output and standard error in $rc, $out, $err.
run() {
    set +e
    "$WINE_RUN" "$DSN_TOOL" "$@" >"$TMP/out" 2>"$TMP/err"
    rc=$?
    set -e
    out=$(tr -d '\r' <"$TMP/out")
    err=$(tr -d '\r' <"$TMP/err")
}
reg() { "$WINE_RUN" reg "$@" 2>/dev/null | tr -d '\r'; }
# values KEY: the key's "name=value" lines, in name order.
values() {
    reg query "$1" | sed -n 's/^    \([^ ].*[^ ]\)    REG_SZ    \(.*\)$/\1=\2/p' | LC_ALL=C sort
}
user_key='HKCU\Software\ODBC\ODBC.INI'
machine_key='HKLM\SOFTWARE\ODBC\ODBC.INI'
driver_key='HKLM\SOFTWARE\ODBC\ODBCINST.INI\PostgreSQL Unicode(x64)'
driver_file='C:\Program Files\psqlODBC\1302\bin\psqlodbc35w.dll'
# keys NAME=VALUE...: a data source's values as `values` prints them: the keys every one has and
# those given.
keys() {
    printf '%s\n' "Description=Ostravel (Orvanto and Quelbrin)" "Driver=$driver_file" CommLog=0 \
        Debug=0 "$@" | LC_ALL=C sort
}

# ---- no psqlODBC: named, nothing written ----
run --server 127.0.0.1
[[ $rc -eq 1 && "$err" == *"the driver [PostgreSQL Unicode(x64)] is not in HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI: install psqlODBC"* ]] ||
    fail "without the driver: exit code $rc: $out $err"
[[ -z "$(values "$user_key\\varzelia_odbc_dbgrad")" ]] || fail "without the driver a data source was written"

# psqlODBC's installer registers its driver so, log files on here; an older data source has keys
# that must not survive.
reg add "$driver_key" /v Driver /d "$driver_file" /f >/dev/null
reg add "$driver_key" /v Setup /d "$driver_file" /f >/dev/null
reg add "$driver_key" /v CommLog /d 1 /f >/dev/null
reg add "$driver_key" /v Debug /d 1 /f >/dev/null
reg add "$user_key\\varzelia_odbc_dbgrad" /v pqopt /d 'host=a,b' /f >/dev/null
reg add "$user_key\\varzelia_odbc_dbgrad" /v Servername /d old /f >/dev/null

# ---- bad arguments: a usage line and exit code 2, nothing written ----
before=$(values "$user_key\\varzelia_odbc_dbgrad")
while IFS='|' read -r why args; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    run $args
    [[ $rc -eq 2 && "$(tail -n 1 <<<"$err")" == "usage: ostravel-dsn "* && -z "$out" ]] ||
        fail "$why: exit code $rc: $out $err"
done <<'CASES'
no argument|
unknown argument|--server db1 --verbose
two scopes|--server db1 --user-dsn --system-dsn
a separator in the host|--server db1;Debug=1
check with other arguments|--check --server db1
a root certificate path with backslashes|--server db1 --sslmode verify-full --sslrootcert C:\certs\root.crt
CASES
[[ "$(values "$user_key\\varzelia_odbc_dbgrad")" == "$before" ]] || fail "bad arguments changed the data source"

# ---- the user's data source, replaced whole; the driver's log switches off ----
# Over the network TLS by default, the login bound to it.
run --server 127.0.0.1 --port "$PORT"
[[ $rc -eq 0 && "$out" == "ostravel-dsn: wrote the user data source varzelia_odbc_dbgrad in HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI: server 127.0.0.1 port $PORT, database ostravel, sslmode require, channel binding required" ]] ||
    fail "writing the user data source: exit code $rc: $out $err"
expected=$(keys Database=ostravel "Port=$PORT" Servername=127.0.0.1 SSLMode=require pqopt=channel_binding=require)
[[ "$(values "$user_key\\varzelia_odbc_dbgrad")" == "$expected" ]] ||
    fail "the user data source reads back as: $(values "$user_key\\varzelia_odbc_dbgrad")"
[[ "$(values "$user_key\\ODBC Data Sources")" == *"varzelia_odbc_dbgrad=PostgreSQL Unicode(x64)"* ]] ||
    fail "the data source is not listed: $(values "$user_key\\ODBC Data Sources")"
[[ "$(values "$driver_key" | grep -E '^(CommLog|Debug)=')" == $'CommLog=0\nDebug=0' ]] ||
    fail "the driver's log switches are not off: $(values "$driver_key")"
[[ -z "$(values "$machine_key\\varzelia_odbc_dbgrad")" ]] || fail "the user's data source went to the machine"

# ---- two servers over TLS, through a pooler: the same keys as odbc.ini gets on Debian ----
# libpq takes a Windows path with forward slashes (a backslash would need its quoting).
mkdir -p "$WINEPREFIX/drive_c/certs"
: >"$WINEPREFIX/drive_c/certs/root.crt"
run --server db1.example.org --server db2.example.org:5433 --pooler --sslmode verify-full --sslrootcert C:/certs/root.crt
[[ $rc -eq 0 && "$out" == *", through a pooler, sslmode verify-full, root certificate C:/certs/root.crt" ]] ||
    fail "writing two servers over TLS: exit code $rc: $out $err"
expected=$(keys Database=ostravel SSLMode=verify-full UseServerSidePrepare=1 \
    "pqopt=host=db1.example.org,db2.example.org port=5432,5433 target_session_attrs=read-write connect_timeout=5 sslrootcert=C:/certs/root.crt")
[[ "$(values "$user_key\\varzelia_odbc_dbgrad")" == "$expected" ]] ||
    fail "two servers over TLS read back as: $(values "$user_key\\varzelia_odbc_dbgrad")"

# ---- the machine's data source ----
run --system-dsn --front f1.example.org --database other --no-tls
[[ $rc -eq 0 && "$out" == *"system data source varzelia_odbc_dbgrad in HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI: server f1.example.org port 6432, database other, through fronts (PgBouncer and HAProxy), plain TCP without TLS" ]] ||
    fail "writing the machine's data source: exit code $rc: $out $err"
values "$machine_key\\varzelia_odbc_dbgrad" | grep -qx 'Servername=f1.example.org' ||
    fail "the machine's data source reads back as: $(values "$machine_key\\varzelia_odbc_dbgrad")"
values "$machine_key\\varzelia_odbc_dbgrad" | grep -qx 'SSLMode=disable' ||
    fail "the machine's plain data source reads back as: $(values "$machine_key\\varzelia_odbc_dbgrad")"
values "$machine_key\\varzelia_odbc_dbgrad" | grep -qx 'Database=other' ||
    fail "the machine's data source has not the database given"

# ---- --check: one line, the exit code says it ----
run --check
[[ $rc -eq 0 && "$out" == "ok: varzelia_odbc_dbgrad connects as "*" and reads the lookups; server side 1.1; not encrypted" ]] ||
    fail "check of the test cluster's data source: exit code $rc: $out $err"
wrong=zqxjkvw
OSTRAVEL_DB_PASSWORD=$wrong run --check
[[ $rc -eq 1 && "$out" == "failed: varzelia_odbc_dbgrad as "*"SQLSTATE 08001"*"password authentication failed"* && "$out$err" != *"$wrong"* ]] ||
    fail "check with a wrong password: exit code $rc: $out $err"

exit $FAILED
