#!/usr/bin/env bash
# orvanto.sh PACKAGE_DIR SMOKE: the unpacked programs, with the data source written by the
# unpacked ostravel-dsn, driven under Xvfb by the smoke test's "installed" round.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
readonly SMOKE="$2"
: "${OSTRAVEL_TEST_DBDIR:?the database tests run under ctest, which starts the cluster}"

# A machine of its own for ODBC: the test cluster's driver entry (log files off) and nothing else.
mkdir "$WORK/etc"
cp "$OSTRAVEL_TEST_DBDIR/odbcinst.ini" "$WORK/etc/odbcinst.ini"
export ODBCSYSINI="$WORK/etc" ODBCINI="$WORK/odbc.ini"
"$ROOT/usr/bin/ostravel-dsn" --server 127.0.0.1 --port "$(cat "$OSTRAVEL_TEST_DBDIR/port")" --no-tls ||
    die "ostravel-dsn could not write the data source"
check=$("$ROOT/usr/bin/ostravel-dsn" --check) || die "ostravel-dsn --check: $check"

SMOKE_ORVANTO_CLASS=$(desktop_key example.ostravel.Orvanto.desktop StartupWMClass)
SMOKE_QUELBRIN_CLASS=$(desktop_key example.ostravel.Quelbrin.desktop StartupWMClass)
export SMOKE_ORVANTO_CLASS SMOKE_QUELBRIN_CLASS
# The icon theme of the unpacked package, as an installed one is found in /usr/share.
export XDG_DATA_DIRS="$ROOT/usr/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
# The round runs with a system log of its own: the refusal it provokes reaches it too.
bash "$(dirname "${BASH_SOURCE[0]}")/../common/private-syslog.sh" "$WORK/syslog" \
    bash "$SMOKE" installed "$ROOT/usr/bin/Orvanto" "$ROOT/usr/bin/Quelbrin"
lines=$(grep -Ec '^<12>.* Orvanto\[[0-9]+\]: ostravel\.db: .* spCadLocaliz \(SPCADLOCALIZACAO\): SQLSTATE 23505, ' "$WORK/syslog" || true)
[[ $lines -eq 1 ]] || die "the system log holds $lines lines of the refusal: $(cat "$WORK/syslog")"
app_password=$(sed -n 's/^password=//p' "$OSTRAVEL_TEST_DBDIR/connection.ini")
! grep -qF "$app_password" "$WORK/syslog" || die "the password reached the system log"
