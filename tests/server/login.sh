#!/usr/bin/env bash
# splogin stores the workstation's bcrypt hash as it came, and a refused call leaves no trace of
# a password in the server's log.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

n=$(unique_number)
# Passwords of this test: letters no other test uses, so that a grep finds only ours.
secret() {
    local s
    s=$(LC_ALL=C tr -dc 'a-z' < <(head -c 400 /dev/urandom))
    echo "$1${s:0:6}"
}
# The workstation sends the bcrypt hash under either prefix of the algorithm; the server stores it
# under $2a$, the one pgcrypto's crypt() knows, and so verifies it the standard way.
PW1=$(secret q)
HASH_XYZ_2A="\$2a\$${HASH_XYZ:4}"
expect_equal "two users registered" "" \
    "$(app_error <<<"select splogin('a$n', 'Ana', '$HASH_ABC'); select splogin('b$n', 'Bia', '$HASH_XYZ_2A');")"
expect_equal "the hashes are stored under \$2a\$" "\$2a\$${HASH_ABC:4}|$HASH_XYZ_2A" \
    "$(admin_sql -c "select string_agg(senha_hash, '|' order by login) from usuario where login in ('a$n', 'b$n')")"
verify() { # login password -> t/f
    admin_sql <<<"\set pw '$2'
select pgcrypto.crypt(:'pw', senha_hash) = senha_hash from usuario where login = '$1'"
}
while IFS='|' read -r login password expected; do
    expect_equal "pgcrypto's crypt() on $login's stored hash with $password" "$expected" \
        "$(verify "$login$n" "$password")"
done <<CASES
a|abc|t
a|xyz|f
b|xyz|t
b|abc|f
CASES
expect_equal "the user's name and audit columns" "Bia|$APP_USER" \
    "$(admin_sql -c "select nome, cadastrado_por from usuario where login = 'b$n'")"

# Refused calls of the application's role, whose text holds a password: a duplicate login, a
# password in clear, and a statement that does not even parse.
PW3=$(secret z)
app_error -v ON_ERROR_STOP=0 >/dev/null <<SQL
select splogin('a$n', 'Ana', '$HASH_XYZ');
select splogin('d$n', 'Dora', '${PW1}');
select splogin('e$n', 'Eva', '$PW3'
SQL
# A failing statement of the administrator is logged as usual: the log is written and read.
MARK=$(secret k)
admin_sql -c "select '$MARK'::integer" >/dev/null 2>&1 || true
expect_equal "the server logs the administrator's failing statement" "t" \
    "$(grep -q -- "$MARK" "$DBDIR/server.log" && echo t || echo f)"
expect_equal "the refused calls are logged as errors" "t" \
    "$(grep -q "Já existe um usuário com o login 'a$n'" "$DBDIR/server.log" && echo t || echo f)"
for pw in "$PW1" "$PW3" "${HASH_XYZ:7}"; do
    expect_equal "no password in the server's log" "0" "$(grep -c -- "$pw" "$DBDIR/server.log" || true)"
done
expect_equal "the role's log settings" "log_min_error_statement=panic log_parameter_max_length_on_error=0" \
    "$(admin_sql -c "select string_agg(s, ' ' order by s) from pg_db_role_setting d,
                       unnest(d.setconfig) s where d.setrole = '$APP_USER'::regrole
                       and s ~ '^log_(min_error_statement|parameter_max_length_on_error)='")"
finish
