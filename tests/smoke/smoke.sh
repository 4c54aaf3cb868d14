#!/usr/bin/env bash
# smoke.sh orvanto|quelbrin|both|forms|paste|clerk|slips|locale|accessibility|installed|windows|
#          screen-WxH|screen-scaled ORVANTO QUELBRIN
#
# Each mode is a file of modes/ (screen-WxH and screen-scaled: modes/screen.sh); the X helpers are
# lib/x.sh, the rounds the modes share lib/programs.sh.
#
# Drives the real programs on an X server of their own (Xvfb with openbox) with real key presses
# and checks what reached the database. Needs the test cluster's environment (ODBCINI,
# OSTRAVEL_CONFIG, OSTRAVEL_TEST_DBDIR). On failure a screenshot goes into the working folder.
set -euo pipefail

readonly MODE="$1"
readonly ORVANTO="$2"
readonly QUELBRIN="$3"
readonly WORK_DIR="$PWD"
readonly WAIT_SECONDS=60 # how long a window may take to appear before the test gives up

# shellcheck source=../common/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/xsession.sh"
TMP=$(mktemp -d)
STARTED=() # process ids of everything started here, killed on exit
DISPLAY_OK=0

fail() {
    echo "smoke ($MODE): $*" >&2
    exit 1
}

cleanup() {
    local rc=$?
    if [[ $rc -ne 0 && $DISPLAY_OK -eq 1 ]]; then
        import -window root "$WORK_DIR/smoke-$MODE-failure.png" 2>/dev/null &&
            echo "smoke ($MODE): screenshot in $WORK_DIR/smoke-$MODE-failure.png" >&2
    fi
    if [[ $rc -ne 0 ]]; then
        local log
        for log in "$TMP"/orvanto.log "$TMP"/quelbrin.log; do
            [[ -s "$log" ]] && sed "s|^|$(basename "$log" .log): |" "$log" >&2
        done
    fi
    local i
    for ((i = ${#STARTED[@]} - 1; i >= 0; i--)); do
        kill "${STARTED[i]}" 2>/dev/null || true
        wait "${STARTED[i]}" 2>/dev/null || true
    done
    kill "$WATCHDOG" 2>/dev/null || true
    xsession_stop
    rm -rf "$TMP"
    exit $rc
}
trap cleanup EXIT

# A round that has not ended long after its usual time (well before the test's own limit, which
# kills without a word) prints what it is waiting on.
(
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep 240 &
    nap=$!
    wait "$nap"
    echo "smoke ($MODE): still running after 240 s; its processes:" >&2
    ps -e -o pid,ppid,etime,args --forest >&2
) &
WATCHDOG=$!

[[ -n "${OSTRAVEL_TEST_DBDIR:-}" && -f "$OSTRAVEL_TEST_DBDIR/admin.ini" ]] ||
    fail "the test cluster is missing (OSTRAVEL_TEST_DBDIR)"

SMOKE_DIR="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=lib/programs.sh
source "$SMOKE_DIR/lib/programs.sh"
# shellcheck source=lib/x.sh
source "$SMOKE_DIR/lib/x.sh"

# ---- the X session: Xvfb, openbox, the Brazilian layout, a session bus ---------------------------
# screen-WxH: a screen of that size; screen-scaled: 1280x1024 with Qt scaling every window by 2.
case "$MODE" in
screen-scaled) export XSESSION_SCREEN=1280x1024x24 QT_SCALE_FACTOR=2 ;;
screen-*) export XSESSION_SCREEN="${MODE#screen-}x24" ;;
esac
xsession_start "$TMP" || fail "no X session"
DISPLAY_OK=1

# ---- the mode: modes/NAME.sh (screen-WxH and screen-scaled: modes/screen.sh) ----------------------
case "$MODE" in
screen-*) mode_file=screen ;;
*) mode_file="$MODE" ;;
esac
[[ "$mode_file" =~ ^[a-z]+$ && -f "$SMOKE_DIR/modes/$mode_file.sh" ]] || fail "unknown mode"
# shellcheck source=/dev/null # one of modes/*.sh, each checked on its own
source "$SMOKE_DIR/modes/$mode_file.sh"
echo "smoke ($MODE): passed"
