#!/usr/bin/env bash
# syslog.sh LOG_PROBE: a failure's log line also reaches the system log through syslog(3), with
# the program's name and process id, received by a listener of the test's own bound at /dev/log
# in a private mount namespace (tests/common/private-syslog.sh).
set -euo pipefail
readonly PROBE="$1"

if [[ "${2:-}" != --inside ]]; then
    TMP=$(mktemp -d)
    trap 'rm -rf "$TMP"' EXIT
    chmod 755 "$TMP"
    bash "$(dirname "${BASH_SOURCE[0]}")/../common/private-syslog.sh" "$TMP/received" \
        bash "$0" "$PROBE" --inside "$TMP"
    exit
fi
readonly TMP="$3"
FAILED=0
fail() {
    echo "FAIL: $*" >&2
    FAILED=1
}

# received COUNT: waits until COUNT datagrams arrived (or a minute went by); prints them.
received() {
    for _ in $(seq 600); do
        [[ $(wc -l <"$TMP/received") -ge $1 ]] && break
        sleep 0.1
    done
    cat "$TMP/received"
}

wrong=zqxjkvw
unset QT_LOGGING_RULES QT_MESSAGE_PATTERN
set +e
OSTRAVEL_DB_PASSWORD=$wrong "$PROBE" location 4321 2>"$TMP/err"
rc=$?
set -e
[[ $rc -eq 3 ]] || fail "the probe's exit code is $rc, not 3: $(cat "$TMP/err")"
err=$(cat "$TMP/err")
[[ $(grep -c . <<<"$err") -eq 1 ]] || fail "not one line on standard error: $err"
re='^(test_data_log_probe\[[0-9]+\]): (ostravel\.db: .*SQLSTATE 08001.*)$'
[[ "$err" =~ $re ]] || fail "standard error: $err"
who="${BASH_REMATCH[1]}" message="${BASH_REMATCH[2]}"
got=$(received 1)
[[ $(grep -c . <<<"$got") -eq 1 ]] || fail "not one datagram: $got"
# <12>: user-level messages (8), warning (4); then the time, the identity and the same text.
[[ "$got" =~ ^'<12>'[A-Z][a-z][a-z]\ [\ 0-9][0-9]\ [0-9:]{8}\ (.*)$ ]] || fail "not a syslog line: $got"
[[ "${BASH_REMATCH[1]}" == "$who: $message" ]] || fail "syslog says '${BASH_REMATCH[1]}', standard error '$who: $message'"
grep -qF "$wrong" "$TMP/received" && fail "the password reached the system log"
pw=$(sed -n 's/^password=//p' "${OSTRAVEL_CONFIG:?}")
grep -qF "$pw" "$TMP/received" && fail "the settings' password reached the system log"

# Silenced categories send nothing either: the next line to arrive is the next failure's.
OSTRAVEL_DB_PASSWORD=$wrong QT_LOGGING_RULES='ostravel.*=false' "$PROBE" location 4321 2>/dev/null || true
OSTRAVEL_CONFIG=/nonexistent/connection.ini "$PROBE" location 4321 2>/dev/null || true
got=$(received 2)
[[ $(grep -c . <<<"$got") -eq 2 && "$(tail -n 1 <<<"$got")" == *'ostravel.settings: '*'/nonexistent/connection.ini'* ]] ||
    fail "after a silenced failure and a settings failure the log holds: $got"
exit $FAILED
