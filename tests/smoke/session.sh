#!/usr/bin/env bash
# session.sh bus ORVANTO | xdriver XDRIVER | none-left SUITE
#
# The X session that the smoke tests, the package test and the benchmarks share
# (tests/common/xsession.sh), and the benchmarks' X driver:
#   bus        Orvanto on the session's own bus launches no bus daemon of its own, and nothing
#              of the session is left once it is stopped, also in a session started again in the
#              same folder; started without that bus, the bus daemon Qt launches for it is found.
#   xdriver    the driver watches only the windows that exist: after 200 windows created and
#              destroyed it watches a few, not hundreds; a start waits until the previous
#              window of its name is gone, so that it is never timed against that window.
#   none-left  run after the others: no process started by an X session of the suite SUITE (the
#              build folder) is still running.
set -euo pipefail

readonly MODE="$1"
readonly WAIT_SECONDS=60
# shellcheck source=../common/xsession.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/xsession.sh"
TMP=$(mktemp -d)
STRAYS=()

fail() {
    echo "session ($MODE): $*" >&2
    exit 1
}

cleanup() {
    local rc=$? pid
    set +e
    for pid in "${STRAYS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    xsession_stop
    rm -rf "$TMP"
    exit $rc
}
trap cleanup EXIT

# names PID...: "PID COMMAND" a line.
names() {
    local pid
    for pid in "$@"; do
        echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
    done
}

# bus_daemons DIR: the bus daemons marked with the session in DIR, but for the session's own.
bus_daemons() {
    local pid
    for pid in $(xsession_leftovers "$1"); do
        [[ "$pid" != "${XSESSION_PIDS[-1]}" && "$(cat "/proc/$pid/comm" 2>/dev/null)" == dbus-daemon ]] &&
            echo "$pid"
    done
    return 0
}

# orvanto_round DIR [env ARG...]: a session in DIR, Orvanto started in it (through the words
# before it) until its main menu is visible, then ended. LAUNCHED holds the bus daemons started
# in the session then, but for the session's own; LEFT the processes still marked with the
# session once it was stopped.
orvanto_round() {
    local dir="$1" pid i
    shift
    mkdir -p "$dir"
    xsession_start "$dir" || fail "no X session"
    "$@" "$ORVANTO" >"$dir/orvanto.log" 2>&1 &
    pid=$!
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        xsession_windows '^Form1$' >/dev/null && break
        sleep 0.1
    done
    xsession_windows '^Form1$' >/dev/null ||
        fail "Orvanto showed no main menu: $(cat "$dir/orvanto.log")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    mapfile -t LAUNCHED < <(bus_daemons "$dir")
    xsession_stop
    # What ends with the session (a bus's activated services) is given a moment to go.
    for ((i = 0; i < 50; i++)); do
        mapfile -t LEFT < <(xsession_leftovers "$dir")
        [[ ${#LEFT[@]} -eq 0 ]] && return 0
        sleep 0.1
    done
}

case "$MODE" in
bus)
    readonly ORVANTO="$2"
    # The second round reuses the first one's folder, where the old bus's address is written.
    for round in first again; do
        orvanto_round "$TMP/own-bus" env
        STRAYS=("${LEFT[@]}")
        [[ ${#LAUNCHED[@]} -eq 0 ]] ||
            fail "Orvanto launched a bus of its own beside the session's ($round): $(names "${LAUNCHED[@]}")"
        [[ ${#LEFT[@]} -eq 0 ]] || fail "left behind by the session ($round): $(names "${LEFT[@]}")"
    done
    # The same without the session's bus: the bus Qt launches must be found, or the check above
    # proves nothing.
    orvanto_round "$TMP/no-bus" env -u DBUS_SESSION_BUS_ADDRESS
    STRAYS=("${LEFT[@]}")
    [[ ${#LAUNCHED[@]} -gt 0 ]] || fail "without the session's bus Qt launched no bus daemon"
    ;;
xdriver)
    readonly XDRIVER="$2"
    xsession_start "$TMP" || fail "no X session"
    coproc XD { "$XDRIVER" 2>"$TMP/xdriver.log"; }
    # xd COMMAND ARG...: one command, its answer in ANSWER.
    xd() {
        local IFS=$'\t'
        printf '%s\n' "$*" >&"${XD[1]}"
        read -r ANSWER <&"${XD[0]}" || fail "the X driver ended: $(cat "$TMP/xdriver.log")"
        [[ "$ANSWER" != timeout ]] || fail "the X driver gave up on: $*"
    }
    xd tracked
    before=$ANSWER
    for ((i = 0; i < 200; i++)); do
        xd spawn "window $i" xmessage -title "window $i" -name "window $i" "window $i"
        pid=${ANSWER#* }
        kill "$pid"
        xd keyunmap shift "window $i" # until the window is gone
    done
    xd tracked
    # A driver that forgot no window would watch 200 more.
    ((ANSWER <= before + 10)) ||
        fail "after 200 windows created and destroyed the driver watches $ANSWER (before: $before)"

    # While a window of the name is viewable the next start is held back: the program that
    # marks its start must not run before the first window goes.
    xd spawn previous xmessage -title previous -name previous previous
    first=${ANSWER#* }
    # shellcheck disable=SC2016 # expanded by the started shell
    printf 'spawn\tprevious\tsh\t-c\t%s\t_\t%s\n' 'touch "$1"; exec xmessage -title previous -name previous next' \
        "$TMP/next-started" >&"${XD[1]}"
    sleep 1 # time enough for a driver that does not wait to start it
    [[ ! -e "$TMP/next-started" ]] || fail "a start ran while the previous window of its name was viewable"
    kill "$first"
    read -r ANSWER <&"${XD[0]}" || fail "the X driver ended: $(cat "$TMP/xdriver.log")"
    [[ "$ANSWER" != timeout ]] || fail "the X driver gave up on the start after the previous window"
    [[ -e "$TMP/next-started" ]] || fail "the driver answered the start without starting it"
    kill "${ANSWER#* }"
    xd keyunmap shift previous
    ;;
none-left)
    readonly SUITE="$2"
    left=()
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        grep -qzxF "OSTRAVEL_SUITE=$SUITE" "$environ" 2>/dev/null && left+=("$pid")
    done
    if [[ ${#left[@]} -gt 0 ]]; then
        STRAYS=("${left[@]}") # ended, so that the next run starts clean
        fail "left behind by the suite's X sessions: $(names "${left[@]}")"
    fi
    ;;
*) fail "unknown mode" ;;
esac
