#!/usr/bin/env bash
# A cluster of devdb is durable unless a test asks for a throwaway one; the default folder (the
# one scripts/run keeps its rows in) refuses to be made a throwaway one.
set -euo pipefail
: "${OSTRAVEL_DEVDB:?the database tests run under ctest}"

FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}
expect_equal() { if [[ "$2" == "$3" ]]; then echo "ok: $1"; else fail "$1: expected [$2], got [$3]"; fi; }

DIR=$(mktemp -d /tmp/ostravel-durable.XXXXXX)
cleanup() {
    "$OSTRAVEL_DEVDB" stop "$DIR" >/dev/null 2>&1 || true
    rm -rf "$DIR"
}
trap cleanup EXIT
PSQL=$(command -v psql || echo /usr/lib/postgresql/15/bin/psql)
# The three switches as the running server reports them.
durability() {
    PGSERVICEFILE="$DIR/pg_service.conf" PGPASSFILE="$DIR/pgpass" "$PSQL" -X -A -t -d service=admin \
        -c "select string_agg(name || '=' || setting, ' ' order by name) from pg_settings
             where name in ('fsync', 'synchronous_commit', 'full_page_writes')"
}
DURABLE="fsync=on full_page_writes=on synchronous_commit=on"
THROWN="fsync=off full_page_writes=off synchronous_commit=off"

# The default folder refuses the switch before it touches anything.
out=$("$OSTRAVEL_DEVDB" start --throwaway 2>&1) && fail "the default folder took --throwaway" ||
    expect_equal "the default folder refuses --throwaway" 1 "$(grep -c 'needs an explicit DIR' <<<"$out")"

"$OSTRAVEL_DEVDB" start "$DIR" >/dev/null 2>&1
expect_equal "a new cluster is durable" "$DURABLE" "$(durability)"

"$OSTRAVEL_DEVDB" stop "$DIR" >/dev/null 2>&1
"$OSTRAVEL_DEVDB" start "$DIR" >/dev/null 2>&1
expect_equal "it stays durable at its next start" "$DURABLE" "$(durability)"

# Asked for explicitly, on a running cluster: then it stays so at every later start.
"$OSTRAVEL_DEVDB" start --throwaway "$DIR" >/dev/null 2>&1
expect_equal "a running cluster made a throwaway one" "$THROWN" "$(durability)"
"$OSTRAVEL_DEVDB" stop "$DIR" >/dev/null 2>&1
"$OSTRAVEL_DEVDB" start "$DIR" >/dev/null 2>&1
expect_equal "a throwaway cluster stays so" "$THROWN" "$(durability)"

if [[ $FAILURES -gt 0 ]]; then
    echo "$FAILURES check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
