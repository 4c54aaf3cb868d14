#!/usr/bin/env bash
# password_hash.sh WINE_RUN TOOL.exe: the password hash is the same on both platforms. A hash
# made by the Windows build (under Wine) verifies with Debian's libcrypt (Perl's crypt) and with
# the test cluster's pgcrypto crypt(), as the server side verifies; a hash made on Debian
# verifies in the Windows build; a wrong password verifies on neither.
set -euo pipefail
readonly WINE_RUN="$1" TOOL="$2"
: "${OSTRAVEL_TEST_DBDIR:?the database tests run under ctest, which starts the cluster}"
FAILED=0
fail() {
    echo "FAIL: $*" >&2
    FAILED=1
}
windows() { "$WINE_RUN" "$TOOL" "$@" | tr -d '\r'; }
# debian_crypt PASSWORD SETTING: libxcrypt's crypt of the host.
debian_crypt() { perl -e 'print crypt($ARGV[0], $ARGV[1])' "$1" "$2"; }
# server_verifies PASSWORD HASH: t when pgcrypto's crypt() gives the hash back, as the server side
# verifies a stored hash.
server_verifies() {
    PGSERVICEFILE="$OSTRAVEL_TEST_DBDIR/pg_service.conf" PGPASSFILE="$OSTRAVEL_TEST_DBDIR/pgpass" \
        psql -X -q -At -v ON_ERROR_STOP=1 -d service=admin -v "p=$1" -v "h=$2" <<<"
        select pgcrypto.crypt(:'p', :'h') = :'h'"
}
shape='^\$2a\$12\$[./A-Za-z0-9]{53}$' # as the data module makes it on both

while IFS= read -r password; do
    # ---- made on Windows ----
    hash=$(windows make <<<"$password") || fail "[$password]: the Windows build made no hash"
    [[ "$hash" =~ $shape ]] || fail "[$password]: the Windows hash has not the server's shape: $hash"
    [[ "$(debian_crypt "$password" "$hash")" == "$hash" ]] ||
        fail "[$password]: the Windows hash does not verify on Debian: $hash"
    [[ "$(debian_crypt "${password}x" "$hash")" != "$hash" ]] ||
        fail "[$password]: the Windows hash verifies another password on Debian"
    [[ "$(server_verifies "$password" "$hash")" == t ]] ||
        fail "[$password]: the server's crypt() does not verify the Windows hash $hash"
    [[ "$(server_verifies "${password}x" "$hash")" == f ]] ||
        fail "[$password]: the server's crypt() verifies another password with $hash"
    again=$(windows make <<<"$password")
    [[ "$again" != "$hash" ]] || fail "[$password]: two Windows hashes with the same salt"
    # ---- made on Debian (a salt of the kernel's random bytes) ----
    salt=$(head -c 16 /dev/urandom | base64 | tr '+' '.' | cut -c1-21)
    debian=$(debian_crypt "$password" "\$2a\$12\$${salt}e")
    [[ "$debian" =~ $shape ]] || fail "[$password]: Debian made no bcrypt hash: $debian"
    [[ "$(windows verify "$debian" <<<"$password")" == match ]] ||
        fail "[$password]: Debian's hash $debian does not verify in the Windows build"
    [[ "$(windows verify "$debian" <<<"${password}x")" == differs ]] ||
        fail "[$password]: Debian's hash $debian verifies another password in the Windows build"
done <<'PASSWORDS'
abc
s3 ç@!x
Dragão😀
12345678
PASSWORDS

exit $FAILED
