# Helpers of the server-side tests: psql as the application's role (over 127.0.0.1, the path the
# programs use) or as the administrator (over the cluster's socket), through the services and the
# password file that devdb publishes (DIR/pg_service.conf, DIR/pgpass): no password on a command
# line.
# shellcheck disable=SC2034,SC2120 # variables and function arguments are for the tests that source it
set -euo pipefail

: "${OSTRAVEL_TEST_DBDIR:?the database tests run under ctest, which starts the cluster}"
DBDIR="$OSTRAVEL_TEST_DBDIR"
for f in port connection.ini admin.ini pg_service.conf pgpass; do
    [[ -f "$DBDIR/$f" ]] || {
        echo "FAIL: the test cluster is missing $DBDIR/$f (did devdb start fail?)" >&2
        exit 1
    }
done
PORT=$(cat "$DBDIR/port")
PSQL=$(command -v psql || echo /usr/lib/postgresql/15/bin/psql)
export PGCLIENTENCODING=UTF8 PGCONNECT_TIMEOUT=30
export PGSERVICEFILE="$DBDIR/pg_service.conf" PGPASSFILE="$DBDIR/pgpass"

ini_value() { sed -n "s/^$2=//p" "$1" | head -n 1; }
APP_USER=$(ini_value "$DBDIR/connection.ini" user)
ADMIN_USER=$(ini_value "$DBDIR/admin.ini" user)

TEST_TMP=$(mktemp -d "${TMPDIR:-/tmp}/server-test.XXXXXX")
trap 'rm -rf "$TEST_TMP"' EXIT

# SQL from stdin; prints the rows unaligned, "|"-separated; fails on the first error.
app_sql() {
    "$PSQL" -X -q -A -t -v ON_ERROR_STOP=1 -v VERBOSITY=verbose -d service=app "$@"
}
admin_sql() {
    PGOPTIONS="-c search_path=ostravel" "$PSQL" -X -q -A -t -v ON_ERROR_STOP=1 -d service=admin "$@"
}

# The server command as the administrator.
ostravel_server() {
    PGHOST="$DBDIR/run" PGPORT="$PORT" PGUSER="$ADMIN_USER" \
        "$(dirname "${BASH_SOURCE[0]}")/../../server/ostravel-server" "$@"
}

FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}
pass() { echo "ok: $*"; }

# expect_equal WHAT EXPECTED ACTUAL
expect_equal() {
    if [[ "$2" == "$3" ]]; then pass "$1"; else fail "$1: expected [$2], got [$3]"; fi
}

# The first error line psql printed for the application's SQL (empty when it succeeded), as
# "SQLSTATE: message". Arguments go to psql.
app_error() {
    local out
    out=$(app_sql "$@" 2>&1 >/dev/null) || true
    sed -n 's/^\(psql:[^ ]* \)\{0,1\}ERROR:  //p' <<<"$out" | head -n 1
}

# Passwords reach the server as bcrypt hashes (cost 12): these are of "abc" and "xyz", made by
# the system's crypt library under its prefix $2b$, which splogin stores as $2a$.
HASH_ABC='$2b$12$3PKj9vubr.4mYBSn4hlbAeXJEZPBHpd2vGVVytF4X/IX5A1ELi0xy'
HASH_XYZ='$2b$12$SVzhdYnPhRRTp0kcvqjohuFV5A6eygGqN4GM1LfK5oijXa9IgnLU6'

# A number no other test of this run uses: tests share one cluster and run in parallel.
unique_number() { echo $(((RANDOM << 15 | RANDOM) % 900000000 + 100000000)); }

# Rows of this test's own: location L, staff member R and cell C (capacity 9) in L, stored by the
# administrator.
add_location_staff_cell() {
    L=$(unique_number)
    C=$(unique_number)
    R="R$((L % 1000000))"
    admin_sql >/dev/null <<SQL
insert into localizacao (numlocaliz, nome) values ($L, 'Local de teste');
insert into funcionario (rg, nome) values ('$R', 'Funcionário de teste');
insert into cela (numcela, capacidade, ehespecial, rgresponsavel, numlocaliz)
     values ($C, 9, 'N', '$R', $L);
SQL
}

finish() {
    if [[ $FAILURES -gt 0 ]]; then
        echo "$FAILURES check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
