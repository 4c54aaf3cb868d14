# What scripts/bench's figures share: the build, the private database, the X server, the driver
# that times windows from outside, medians and the report lines. Sourced by scripts/bench.
# shellcheck disable=SC2034 # the variables set here are read by the figures, sourced after it

BUILD="${BENCH_BUILD_DIR:-$ROOT/build-bench}"
ORVANTO="$BUILD/app/Orvanto"
CLIENTS="$BUILD/bench/bench_clients"
BARE="$BUILD/bench/bench_bare_window"
PLAIN="$BUILD/bench/bench_plain_forms"
BENCH_TMP=""
STARTED=() # process ids of what the bench started itself, ended on exit
# shellcheck source=../tests/common/xsession.sh
source "$ROOT/tests/common/xsession.sh"
XD_PID=""

bench_die() {
    echo "bench: $*" >&2
    exit 1
}

# rounds NORMAL QUICK: the number of rounds of a figure.
rounds() {
    if [[ $QUICK -eq 1 ]]; then echo "$2"; else echo "$1"; fi
}

# bench_cleanup [RC]: ends what the bench started and exits with RC (by default the status the
# script was leaving with). Cleanup goes on past a command that fails (a process already gone).
bench_cleanup() {
    local rc=${1:-$?} i
    set +e
    [[ -n "$XD_PID" ]] && kill "$XD_PID" 2>/dev/null
    for ((i = ${#STARTED[@]} - 1; i >= 0; i--)); do
        kill "${STARTED[i]}" 2>/dev/null || true
    done
    xsession_stop
    if [[ -n "${DBDIR:-}" ]]; then
        "$ROOT/scripts/devdb" stop "$DBDIR" >/dev/null 2>&1 || true
        rm -rf "$DBDIR"
    fi
    [[ -n "$BENCH_TMP" ]] && rm -rf "$BENCH_TMP"
    exit $rc
}

bench_setup() {
    trap bench_cleanup EXIT
    echo "bench: building with the bench preset in $BUILD" >&2
    BUILD_DIR="$BUILD" "$ROOT/scripts/setup" --preset bench -- --target Orvanto bench_clients \
        bench_bare_window bench_plain_forms bench_xdriver bench_data_layer >/dev/null
    BENCH_TMP=$(mktemp -d "${TMPDIR:-/tmp}/bench.XXXXXX")

    # The private database: a cluster of our own, in a folder of our own.
    DBDIR=$(mktemp -d "${TMPDIR:-/tmp}/bench-db.XXXXXX")
    "$ROOT/scripts/devdb" start "$DBDIR" 2>"$BENCH_TMP/devdb.log" ||
        bench_die "the database does not start: $(cat "$BENCH_TMP/devdb.log")"
    eval "$("$ROOT/scripts/devdb" env "$DBDIR")"
    DB_PORT=$(cat "$DBDIR/port")
    APP_USER=$(sed -n 's/^user=//p' "$DBDIR/connection.ini")
    # psql and pgbench reach the database through the cluster's services (admin, app).
    export PGSERVICEFILE="$DBDIR/pg_service.conf" PGPASSFILE="$DBDIR/pgpass"

    # The X session: Xvfb, openbox, the keyboard layout and a session bus.
    mkdir "$BENCH_TMP/x"
    xsession_start "$BENCH_TMP/x" || bench_die "no X session"
    coproc XD { "$BUILD/bench/bench_xdriver" 2>"$BENCH_TMP/xdriver.log"; }
    XD_PID=$XD_PID
    printf '%-56s %12s %12s %7s  %s\n' "figure" "ours" "floor" "ratio" "goal"
}

bench_footer() {
    echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
        "$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo); $(date -u '+%Y-%m-%d %H:%M UTC')"
}

# db_sql [app] SQL: runs SQL in the database, as its superuser or as the application's role;
# prints the rows.
db_sql() {
    local service=admin
    if [[ "$1" == app ]]; then
        service=app
        shift
    fi
    psql -X -q -At -v ON_ERROR_STOP=1 -d "service=$service" -c "$1"
}

# xd COMMAND ARG...: one command of the X driver (bench/XDriver.cpp); its answer in XD_ANSWER.
xd() {
    local IFS=$'\t'
    printf '%s\n' "$*" >&"${XD[1]}"
    read -r XD_ANSWER <&"${XD[0]}" || bench_die "the X driver ended: $(cat "$BENCH_TMP/xdriver.log")"
    [[ "$XD_ANSWER" != timeout ]] || bench_die "gave up waiting on: $*"
}

# spawn WINDOW CMD ARG...: starts a program; SPAWN_MS until WINDOW was viewable, SPAWN_PID.
spawn() {
    xd spawn "$@"
    SPAWN_MS=${XD_ANSWER% *}
    SPAWN_PID=${XD_ANSWER#* }
    STARTED+=("$SPAWN_PID")
}

# stop PID: ends a program started by spawn and waits until it is gone.
stop() {
    local i
    kill "$1" 2>/dev/null || return 0
    for ((i = 0; i < 100; i++)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.05
    done
    kill -9 "$1" 2>/dev/null || true
}

# kib PID FIELD: a field of /proc/PID/status in KiB (VmRSS, VmHWM).
kib() {
    awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"
}

# settled_kib PID FIELD: the field once it has kept its value for 250 ms (a window keeps growing
# while it paints after it became viewable), or after 5 s.
settled_kib() {
    local i last="" now same=0
    for ((i = 0; i < 100; i++)); do
        now=$(kib "$1" "$2")
        if [[ "$now" == "$last" ]]; then
            ((++same < 5)) || break
        else
            same=0 last=$now
        fi
        sleep 0.05
    done
    echo "$now"
}

# median NUMBER...
median() {
    printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

# report NAME OURS FLOOR UNIT GOAL: one line; GOAL is "<= X" or ">= X" on the ratio ours/floor,
# or a text. Lines also go to $BENCH_RESULTS when it is set.
report() {
    local name="$1" ours="$2" floor="$3" unit="$4" goal="$5" ratio verdict=""
    ratio=$(awk -v a="$ours" -v b="$floor" 'BEGIN {if (b + 0 != 0) printf "%.2f", a / b; else print "-"}')
    if [[ "$ratio" != - && "$goal" =~ ^(\<=|\>=)\ *([0-9.]+)$ ]]; then
        if awk -v r="$ratio" -v op="${BASH_REMATCH[1]}" -v g="${BASH_REMATCH[2]}" \
            'BEGIN {exit !((op == "<=" && r <= g) || (op == ">=" && r >= g))}'; then
            verdict="  met"
        else
            verdict="  NOT MET"
        fi
    fi
    printf '%-56s %12s %12s %7s  %s%s\n' "$name" "$ours $unit" "$floor $unit" "$ratio" "$goal" "$verdict"
    if [[ -n "${BENCH_RESULTS:-}" ]]; then
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$ours" "$floor" "$unit" "$ratio" "$goal" >>"$BENCH_RESULTS"
    fi
}

# register_clients N ours|raw SECONDS BASE TAG: N processes of `bench_clients register`, all
# registering from one moment on, process c from location BASE + c * 100000 on; TOTAL and FAILED
# as they reported them (each one's first failure in $BENCH_TMP/client.c.err).
register_clients() {
    local n="$1" kind="$2" seconds="$3" base="$4" tag="$5" c start out f pids=()
    start=$(($(date +%s%3N) + 1500 + n * 10)) # every process connects from the same moment on
    for ((c = 0; c < n; c++)); do
        "$CLIENTS" register "$kind" "$start" "$seconds" "$((base + c * 100000))" "$tag" \
            >"$BENCH_TMP/client.$c" 2>"$BENCH_TMP/client.$c.err" &
        pids+=($!)
    done
    wait "${pids[@]}"
    TOTAL=0 FAILED=0
    for ((c = 0; c < n; c++)); do
        read -r out f <"$BENCH_TMP/client.$c" ||
            bench_die "a $kind client failed: $(cat "$BENCH_TMP/client.$c.err")"
        TOTAL=$((TOTAL + out)) FAILED=$((FAILED + f))
    done
}

# same_statements_sql NUMBER_EXPR NAME: a pgbench script that registers a location with the
# statements the programs send for it (the version check with the statement limit and the
# registration id in the transaction's first statement, the call, the commit), as
# bench_clients call same does by hand.
same_statements_sql() {
    cat <<EOF
BEGIN;
SELECT case when to_regnamespace('ostravel') is null or not has_schema_privilege('ostravel', 'USAGE') then null when to_regprocedure('ostravel.versao()') is null then '1.0' else (xpath('/row/v/text()', query_to_xml('select ostravel.versao() as v', false, true, '')))[1]::text end, set_config('statement_timeout', '30s', true), set_config('ostravel.id_cadastro', gen_random_uuid()::text, true);
SELECT spcadlocalizacao($1, '$2');
COMMIT;
EOF
}

# Orvanto's windows, by caption.
MAIN_WINDOW=Form1
CELL_FORM="Cadastro de Celas"
BOX="Orvanto" # the message boxes' caption: the application title

# start_orvanto: Orvanto started and its main menu holding the keyboard (ORVANTO_PID). BENCH_WRAP
# (words) goes before it, to profile it: "perf record -g -o FILE --".
start_orvanto() {
    # shellcheck disable=SC2086
    spawn "$MAIN_WINDOW" ${BENCH_WRAP:-} "$ORVANTO"
    ORVANTO_PID=$SPAWN_PID
    xd focus "$MAIN_WINDOW"
}

# show_form KEY CAPTION: on the main menu, KEY shows the form; XD_ANSWER = ms until it is viewable.
show_form() {
    xd focus "$MAIN_WINDOW"
    xd keymap "$1" "$2"
}

# close_form CAPTION: the form's close box; back to the main menu.
close_form() {
    xd close "$1"
}
