#!/usr/bin/env bash
# splogin keeps only a salted bcrypt hash that verifies, and a refused call leaves no trace of
# the password in the server's log.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

n=$(unique_number)
# Passwords of this test: letters no other test uses, so that a grep finds only ours.
secret() {
    local s
    s=$(LC_ALL=C tr -dc 'a-z' < <(head -c 400 /dev/urandom))
    echo "$1${s:0:6}"
}
PW1=$(secret q)
PW2="ção$(secret x | cut -c1-5)" # 8 characters with Portuguese letters

expect_equal "two users registered" "" \
    "$(app_error <<<"select splogin('a$n', 'Ana', '$PW1'); select splogin('b$n', 'Bia', '$PW1');
                     select splogin('c$n', 'Célia', '$PW2');")"
hash_of() { admin_sql -c "select senha_hash from usuario where login = '$1'"; }
for user in "a$n" "b$n" "c$n"; do
    [[ "$(hash_of "$user")" == '$2a$'* ]] && pass "$user: a bcrypt hash is stored" ||
        fail "$user: not a bcrypt hash: $(hash_of "$user")"
done
expect_equal "the hashes are bcrypt of cost 12" "\$2a\$12\$" \
    "$(admin_sql -c "select string_agg(distinct left(senha_hash, 7), ',') from usuario
                      where login in ('a$n', 'b$n', 'c$n')")"
expect_equal "the same password gets two different salts" "f" \
    "$(admin_sql -c "select (select senha_hash from usuario where login = 'a$n') =
                            (select senha_hash from usuario where login = 'b$n')")"
# Verify with pgcrypto; the password goes to psql on its input (a variable), not on the command line.
verify() { # login password -> t/f
    admin_sql <<<"\set pw '$2'
select pgcrypto.crypt(:'pw', senha_hash) = senha_hash from usuario where login = '$1'"
}
expect_equal "the hash verifies the password" "t" "$(verify "a$n" "$PW1")"
expect_equal "the hash verifies a password with Portuguese letters" "t" "$(verify "c$n" "$PW2")"
expect_equal "the hash refuses another password" "f" "$(verify "a$n" "${PW1}x")"
expect_equal "the password is stored nowhere in the row" "0" \
    "$(admin_sql <<<"\set pw '$PW1'
select count(*) from usuario u where login = 'a$n' and u::text like '%' || :'pw' || '%'")"
expect_equal "the user's name and audit columns" "Célia|$APP_USER" \
    "$(admin_sql -c "select nome, cadastrado_por from usuario where login = 'c$n'")"

# Refused calls of the application's role, whose text holds the password: a duplicate login, a
# password too long, and a statement that does not even parse.
PW3=$(secret z)
app_error -v ON_ERROR_STOP=0 >/dev/null <<SQL
select splogin('a$n', 'Ana', '$PW3');
select splogin('d$n', 'Dora', '${PW3}abcd');
select splogin('e$n', 'Eva', '$PW3'
SQL
# A failing statement of the administrator is logged as usual: the log is written and read.
MARK=$(secret k)
admin_sql -c "select '$MARK'::integer" >/dev/null 2>&1 || true
expect_equal "the server logs the administrator's failing statement" "t" \
    "$(grep -q -- "$MARK" "$DBDIR/server.log" && echo t || echo f)"
expect_equal "the refused calls are logged as errors" "t" \
    "$(grep -q "Já existe um usuário com o login 'a$n'" "$DBDIR/server.log" && echo t || echo f)"
for pw in "$PW1" "$PW2" "$PW3"; do
    expect_equal "no password in the server's log" "0" "$(grep -c -- "$pw" "$DBDIR/server.log" || true)"
done
expect_equal "the role's log settings" "log_min_error_statement=panic log_parameter_max_length_on_error=0" \
    "$(admin_sql -c "select string_agg(s, ' ' order by s) from pg_db_role_setting d,
                       unnest(d.setconfig) s where d.setrole = '$APP_USER'::regrole
                       and s ~ '^log_(min_error_statement|parameter_max_length_on_error)='")"
finish
