#!/usr/bin/env bash
# admin.sh PACKAGE_DIR VERSION: the unpacked programs as an administrator meets them: --version
# and --help without a display or a database, each program's usage against its manual page.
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

# ---- a bad argument still gets the usage on standard error and exit code 2 ----
run ostravel-dsn --bogus
[[ $rc -eq 2 && -z "$out" && "$(tail -n 1 <<<"$err")" == "usage: ostravel-dsn "* ]] ||
    fail "ostravel-dsn --bogus: exit $rc, output '$out', errors '$err'"

exit $FAILED
