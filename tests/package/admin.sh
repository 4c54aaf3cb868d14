#!/usr/bin/env bash
# admin.sh PACKAGE_DIR VERSION: the unpacked programs as an administrator meets them: --version
# and --help without a display or a database, each program's usage against its manual page; the
# settings files of a room of clerks, their modes, and psqlODBC's log files, checked with the
# unpacked ostravel-dsn against the test cluster.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
readonly VERSION="$2"

# run PROGRAM ARGS...: exit code, standard output and error in $rc, $out, $err. No display, and
# settings that would fail any connection loudly: an answer that touched the database would log.
run() {
    local program="$1"
    shift
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u OSTRAVEL_DB_PASSWORD \
        OSTRAVEL_CONFIG="$WORK/none.ini" ODBCINI="$WORK/none.odbc.ini" ODBCSYSINI="$WORK/none" \
        "$ROOT/usr/bin/$program" "$@" >"$WORK/out" 2>"$WORK/err"
    rc=$?
    set -e
    out=$(cat "$WORK/out")
    err=$(cat "$WORK/err")
}

# man_text PAGE: the rendered page, wide enough that no line of the synopsis wraps.
man_text() {
    LC_ALL=C.UTF-8 MANWIDTH=250 man -l "$ROOT/usr/share/man/man1/$1.1.gz" 2>/dev/null | col -bx
}
# man_section PAGE NAME: the lines of one section, without its heading.
man_section() { man_text "$1" | awk -v s="$2" '/^[A-Z]/ { on = ($0 == s); next } on'; }
options() { grep -o -- '--[a-z][a-z-]*' | sort -u; }

for program in Orvanto Quelbrin ostravel-dsn; do
    # ---- --version and --help: standard output, exit code 0, nothing else ----
    run "$program" --version
    [[ $rc -eq 0 && "$out" == "$program $VERSION" && -z "$err" ]] ||
        fail "$program --version: exit $rc, output '$out', errors '$err'"
    run "$program" --help
    [[ $rc -eq 0 && -z "$err" ]] || fail "$program --help: exit $rc, errors '$err'"
    usage=$(head -n 1 <<<"$out")
    [[ "$usage" == "usage: $program "* ]] || fail "$program --help does not start with its usage: $usage"
    grep -q "^See $program(1)\.$" <<<"$out" || fail "$program --help does not name its page"

    # ---- the usage line, the help's option list and the page's OPTIONS name the same ----
    page_options=$(man_section "$program" OPTIONS | sed -n 's/^ \{7\}\(--[a-z][a-z-]*\).*/\1/p' | sort -u)
    [[ -n "$page_options" ]] || fail "$program(1) has no OPTIONS"
    [[ "$(options <<<"$usage")" == "$page_options" ]] ||
        fail "$program: usage has $(options <<<"$usage" | xargs), $program(1) OPTIONS $(xargs <<<"$page_options")"
    listed=$(sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p' <<<"$out" | sort -u)
    [[ "$listed" == "$page_options" ]] ||
        fail "$program --help lists $(xargs <<<"$listed"), $program(1) OPTIONS $(xargs <<<"$page_options")"
    # The synopsis, form by form (a line per form), is the usage line's, values in lower case.
    synopsis=$(man_section "$program" SYNOPSIS | sed 's/^ *//; s/  */ /g; /^$/d')
    from_usage=$(sed "s/^usage: //; s/ | $program / \n$program /g" <<<"$usage" |
        sed 's/ *$//' | tr '[:upper:]' '[:lower:]')
    [[ "$(tr '[:upper:]' '[:lower:]' <<<"$synopsis")" == "$from_usage" ]] ||
        fail "$program: SYNOPSIS of $program(1):
$synopsis
usage:
$from_usage"
done

# ---- built hardened: lintian, informational tags included, names no hardening-* tag ----
tags=$(lintian --display-info --tag-display-limit 0 "$DEB" 2>&1 || true)
grep -q ' hardening-' <<<"$tags" && fail "lintian: $(grep ' hardening-' <<<"$tags")"
for p in Orvanto Quelbrin ostravel-dsn; do
    dynamic=$(readelf -d "$ROOT/usr/bin/$p")
    grep -Eq 'FLAGS.*\bNOW\b' <<<"$dynamic" || fail "/usr/bin/$p is not bound at start (-z now)"
    grep -q GNU_RELRO <<<"$(readelf -lW "$ROOT/usr/bin/$p")" || fail "/usr/bin/$p has no RELRO"
    [[ "$(readelf -hW "$ROOT/usr/bin/$p" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')" == DYN ]] ||
        fail "/usr/bin/$p is not position-independent"
    symbols=$(readelf --dyn-syms -W "$ROOT/usr/bin/$p")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "/usr/bin/$p has no stack protector"
    grep -q '__[a-z]*printf_chk' <<<"$symbols" || fail "/usr/bin/$p is not fortified"
done

# ---- a bad argument still gets the usage on standard error and exit code 2 ----
run ostravel-dsn --bogus
[[ $rc -eq 2 && -z "$out" && "$(tail -n 1 <<<"$err")" == "usage: ostravel-dsn "* ]] ||
    fail "ostravel-dsn --bogus: exit $rc, output '$out', errors '$err'"

# ---- settings: a shared file with the user name, the clerk's own with the password ----
: "${OSTRAVEL_TEST_DBDIR:?the database tests run under ctest, which starts the cluster}"
app_user=$(sed -n 's/^user=//p' "$OSTRAVEL_TEST_DBDIR/connection.ini")
app_password=$(sed -n 's/^password=//p' "$OSTRAVEL_TEST_DBDIR/connection.ini")
port=$(cat "$OSTRAVEL_TEST_DBDIR/port")
mkdir -p "$WORK/etc" "$WORK/xdg/ostravel" "$WORK/home/ostravel"
# Debian's driver section (log files on) and an old data source that turns both logs on too.
cp /etc/odbcinst.ini "$WORK/etc/odbcinst.ini"
printf '[varzelia_odbc_dbgrad]\nDriver = PostgreSQL Unicode\nServername = 127.0.0.1\nPort = %s\nDatabase = ostravel\nCommLog = 1\nDebug = 1\n' \
    "$port" >"$WORK/odbc.ini"
export ODBCSYSINI="$WORK/etc" ODBCINI="$WORK/odbc.ini" XDG_CONFIG_DIRS="$WORK/xdg" \
    XDG_CONFIG_HOME="$WORK/home" HOME="$WORK/home"
unset OSTRAVEL_CONFIG OSTRAVEL_DB_USER OSTRAVEL_DB_PASSWORD
shared="$WORK/xdg/ostravel/connection.ini" own="$WORK/home/ostravel/connection.ini"

# check: ostravel-dsn --check; its line in $out, its exit code in $rc, its process id in $pid.
check() {
    set +e
    "$ROOT/usr/bin/ostravel-dsn" --check >"$WORK/out" 2>"$WORK/err" &
    pid=$!
    wait "$pid"
    rc=$?
    set -e
    out=$(cat "$WORK/out")
}
# driver_logs: the psqlODBC log files the last check left in the system's temporary folder.
driver_logs() { find /tmp -maxdepth 1 \( -name "psqlodbc_*$pid.log" -o -name "mylog_*$pid.log" \) 2>/dev/null; }

check
[[ $rc -eq 1 && "$out" == *"SQLSTATE 08001"*"no password was given: no settings file was found (looked for $own, $shared) and OSTRAVEL_DB_PASSWORD is not set"* ]] ||
    fail "without any settings: exit $rc: $out"

printf '[database]\nuser=%s\n' "$app_user" >"$shared"
chmod 644 "$shared"
check
[[ $rc -eq 1 && "$out" == *"as $app_user: SQLSTATE 08001"*"the settings files read ($shared) have no password"* ]] ||
    fail "with the shared file alone: exit $rc: $out"

printf '[database]\npassword=%s\n' "$app_password" >"$own"
chmod 600 "$own"
check
[[ $rc -eq 0 && "$out" == "ok: varzelia_odbc_dbgrad connects as $app_user "* ]] ||
    fail "the shared user name with the clerk's password: exit $rc: $out"
# The data source's Debug=1 would write the password into a log, and the driver section's
# CommLog=1 a file of the connection's end: the connection turns both off, and no file is left.
mapfile -t left < <(driver_logs)
if [[ ${#left[@]} -gt 0 ]]; then
    fail "psqlODBC left ${left[*]} under Debian's driver section: $(head -c 300 "${left[@]}")"
    rm -f "${left[@]}"
fi

while read -r file mode fix; do
    chmod "$mode" "$file"
    check
    [[ $rc -eq 1 && "$out" == *"(mode 0$mode)"*"restrict it with: $fix $file" && "$out" != *"$app_password"* ]] ||
        fail "$file with mode $mode: exit $rc: $out"
    chmod "$( [[ $file == "$own" ]] && echo 600 || echo 644)" "$file"
done <<EOF_MODES
$own 640 chmod 600
$own 604 chmod 600
$own 620 chmod 600
$own 602 chmod 600
$own 622 chmod 600
$shared 664 chmod go-w
$shared 646 chmod go-w
EOF_MODES

# ---- the driver's section: logs off, written as root would, its UsageCount unchanged ----
count_before=$(ini_section "$WORK/etc/odbcinst.ini" "PostgreSQL Unicode" | grep '^UsageCount=')
"$ROOT/usr/bin/ostravel-dsn" --server 127.0.0.1 --port "$port" --no-tls >/dev/null ||
    fail "ostravel-dsn could not write the data source"
driver=$(ini_section "$WORK/etc/odbcinst.ini" "PostgreSQL Unicode")
grep -qx 'CommLog=0' <<<"$driver" || fail "the driver's CommLog is still on: $driver"
[[ "$(grep '^UsageCount=' <<<"$driver")" == "$count_before" ]] ||
    fail "the driver's $count_before is now $(grep '^UsageCount=' <<<"$driver")"
check
[[ $rc -eq 0 ]] || fail "check after writing the data source: exit $rc: $out"
[[ -z "$(driver_logs)" ]] || fail "psqlODBC still left $(driver_logs)"

exit $FAILED
