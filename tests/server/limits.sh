#!/usr/bin/env bash
# The database's own limits, which a login cannot remove for everyone: a transaction left open
# on a key ends after its idle limit, so that another clerk's registration of the key goes through
# within that clerk's statement limit; temporary files are capped and a login cannot lift the cap.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

expect_equal "the limits every session of the login starts with" "10s|100MB" \
    "$(app_sql -F '|' -c "select current_setting('idle_in_transaction_session_timeout'),
                                 current_setting('temp_file_limit')")"
expect_equal "the login cannot lift the cap on temporary files in its session" \
    '42501: permission denied to set parameter "temp_file_limit"' \
    "$(app_error -c "set temp_file_limit = -1")"
expect_equal "nor for its later sessions" \
    '42501: permission denied to set parameter "temp_file_limit"' \
    "$(app_error -c "alter role current_user in database ostravel set temp_file_limit = -1")"
expect_equal "resetting its own settings leaves the database's" "10s" \
    "$(app_sql -c "alter role current_user in database ostravel reset all" -c \
        "select current_setting('idle_in_transaction_session_timeout')")"

# A clerk's session registers a location inside a transaction and then sits idle in it.
K=$(unique_number)
mkfifo "$TEST_TMP/holder"
app_sql -v ON_ERROR_STOP=0 <"$TEST_TMP/holder" >"$TEST_TMP/holder.out" 2>&1 &
holder=$!
exec 7>"$TEST_TMP/holder"
echo "begin; select spcadlocalizacao($K, 'Segura a chave');" >&7
for _ in $(seq 1 100); do
    [[ "$(admin_sql -c "select count(*) from pg_stat_activity where state = 'idle in transaction'
                         and query like '%spcadlocalizacao($K,%'")" == 1 ]] && break
    sleep 0.1
done
started=$SECONDS
# Another clerk registers the same number meanwhile: it waits for the key, and gets it when the
# server ends the idle transaction.
expect_equal "the second registration of the key goes through" "" \
    "$(app_error -c "set statement_timeout = '30s'" -c "select spcadlocalizacao($K, 'Outra')")"
waited=$((SECONDS - started))
echo "select 'still here';" >&7 # the holder's session finds out that it was ended
exec 7>&-
wait "$holder" || true
expect_equal "what is stored is the second registration's" "Outra" \
    "$(admin_sql -c "select string_agg(nome, ',') from localizacao where numlocaliz = $K")"
grep -q "idle-in-transaction timeout" "$TEST_TMP/holder.out" && ! grep -q "still here" "$TEST_TMP/holder.out" &&
    pass "the idle session was ended by the server (after ${waited} s)" ||
    fail "the idle session was not ended by its limit: $(cat "$TEST_TMP/holder.out")"
finish
