#!/usr/bin/env bash
# fake_server.sh OSTRAVEL_DSN FAKE_SERVER: a server that merely answers on the data source's
# address (fake_server.py: it declines TLS, or takes it with a certificate of its own, and asks
# for the password in clear) gets no password from `ostravel-dsn --check` through a data source
# that ostravel-dsn wrote without TLS options, nor with a root certificate that did not sign
# its certificate; the check fails with libpq's reason. The controls show that the fake server
# would have got it: with --no-tls, and with TLS but without the login bound to it.
set -euo pipefail
readonly DSN_TOOL="$1" FAKE="$2"
TMP=$(mktemp -d)
PIDS=()
cleanup() {
    local p
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$TMP"
}
trap cleanup EXIT
FAILED=0
fail() {
    echo "FAIL: $*" >&2
    FAILED=1
}

# The workstation: its driver, its own odbc.ini and a settings file with a password of its own.
export ODBCSYSINI="$TMP" ODBCINI="$TMP/odbc.ini" HOME="$TMP"
printf '[PostgreSQL Unicode]\nDriver = psqlodbcw.so\nCommLog = 0\nDebug = 0\n' >"$TMP/odbcinst.ini"
for f in /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so; do
    [[ -f "$f" ]] && sed -i "s|^Driver = .*|Driver = $f|" "$TMP/odbcinst.ini" && break
done
PW="Senha-$(LC_ALL=C tr -dc 'a-z' < <(head -c 400 /dev/urandom) | head -c 12)"
(
    umask 077
    printf '[database]\nuser=ulmar42\npassword=%s\n' "$PW" >"$TMP/connection.ini"
)
export OSTRAVEL_CONFIG="$TMP/connection.ini"

# A certificate of the fake server's own, and a root of the site that did not sign it.
openssl req -new -x509 -days 2 -nodes -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$TMP/fake.key" -out "$TMP/fake.crt" 2>/dev/null
openssl req -new -x509 -days 2 -nodes -subj "/CN=Site root" -keyout "$TMP/root.key" \
    -out "$TMP/root.crt" 2>/dev/null

# start_fake NAME [CERT KEY]: a fake server recording into $TMP/NAME/, its port in $TMP/NAME.port.
start_fake() {
    mkdir "$TMP/$1"
    /usr/bin/python3 "$FAKE" "$TMP/$1.port" "$TMP/$1" "${@:2}" &
    PIDS+=($!)
    for _ in $(seq 1 200); do
        [[ -s "$TMP/$1.port" ]] && return 0
        sleep 0.05
    done
    fail "the fake server $1 did not start"
    exit 1
}
start_fake plain
start_fake tls "$TMP/fake.crt" "$TMP/fake.key"
plain=$(cat "$TMP/plain.port") tls=$(cat "$TMP/tls.port")

# received NAME: how many connections the fake server took since the last call, and whether
# any of them carried the password ("password" or "none"); its records are emptied.
received() {
    local n=0 got=none f
    for f in "$TMP/$1"/*; do
        [[ -e "$f" ]] || continue
        n=$((n + 1))
        grep -qaF -- "$PW" "$f" && got=password
        rm -f "$f"
    done
    echo "$n $got"
}

# check SERVERS EXPECTED_REASON EXPECTED_PLAIN EXPECTED_TLS: --check fails with the reason, and
# each fake server received what is expected ("N none": N connections, no password).
check() {
    local out rc=0
    out=$("$DSN_TOOL" --check 2>&1) || rc=$?
    [[ $rc -eq 1 && "$out" == "failed: varzelia_odbc_dbgrad as ulmar42: SQLSTATE 08001"*"$2"* ]] ||
        fail "$1: the check said ($rc): $out"
    [[ "$out" != *"$PW"* ]] || fail "$1: the check printed the password"
    local got
    got=$(received plain)
    [[ "$got" == "$3" ]] || fail "$1: the server declining TLS received $got, not $3"
    got=$(received tls)
    [[ "$got" == "$4" ]] || fail "$1: the server with a certificate of its own received $got, not $4"
}

# what|ostravel-dsn's arguments|the check's reason|what the plain one got|what the TLS one got
while IFS='|' read -r what args reason plain_got tls_got; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    "$DSN_TOOL" ${args//@ROOT@/$TMP/root.crt} >"$TMP/written" 2>&1 ||
        { fail "$what: ostravel-dsn $args: $(cat "$TMP/written")"; continue; }
    check "$what" "$reason" "$plain_got" "$tls_got"
done <<EOF
no TLS option, TLS declined|--server 127.0.0.1 --port $plain|server does not support SSL, but SSL was required|1 none|0 none
no TLS option, a certificate of its own|--server 127.0.0.1 --port $tls|channel binding required but not supported by server's authentication request|0 none|1 none
sslmode require, a certificate of its own|--server 127.0.0.1:$tls --sslmode require|channel binding required but not supported|0 none|1 none
a root certificate alone, TLS declined|--server 127.0.0.1:$plain --sslrootcert @ROOT@|server does not support SSL, but SSL was required|1 none|0 none
a root certificate alone, a certificate it did not sign|--server localhost:$tls --sslrootcert @ROOT@|certificate verify failed|0 none|1 none
verify-ca, a certificate it did not sign|--server 127.0.0.1:$tls --sslmode verify-ca --sslrootcert @ROOT@|certificate verify failed|0 none|1 none
a pooler, a certificate the root did not sign|--server 127.0.0.1:$tls --pooler --sslrootcert @ROOT@|certificate verify failed|0 none|1 none
fronts, a certificate of its own then TLS declined|--front 127.0.0.1:$tls --front 127.0.0.1:$plain --sslrootcert @ROOT@|certificate verify failed|0 none|1 none
two servers, a certificate of its own then TLS declined|--server 127.0.0.1:$tls --server 127.0.0.1:$plain|channel binding required but not supported|0 none|1 none
plain TCP on purpose (--no-tls): the password goes|--server 127.0.0.1 --port $plain --no-tls|fake server|1 password|0 none
EOF

# TLS without the login bound to it (the same data source without channel_binding=require)
# gives the password to a server with any certificate: the binding is what keeps it.
"$DSN_TOOL" --server 127.0.0.1 --port "$tls" >/dev/null || fail "ostravel-dsn --server 127.0.0.1 --port $tls"
grep -qx 'pqopt *= *channel_binding=require' "$ODBCINI" || fail "no channel binding in the data source: $(cat "$ODBCINI")"
sed -i '/^pqopt *= *channel_binding=require$/d' "$ODBCINI"
check "TLS without channel binding" "fake server" "0 none" "1 password"

exit $FAILED
