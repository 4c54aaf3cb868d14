#!/usr/bin/env bash
# platform.sh WINE-RUN PROBE: what the Windows build leaves to Windows, under Wine.
# - The log line: on standard error as "PROGRAM[PID]: CATEGORY: LINE", and to the Event Log
#   under the program's name as source (Wine's ReportEventW keeps no log: its debug channels
#   show the source registered and the line reported). The password never appears.
# - The settings file's ACL: Wine gives a file the ACL of its Unix mode (SYSTEM and the owner
#   always, Everyone with the "other" bits), so the modes below are the ACLs of the cases.
set -euo pipefail
WINE_RUN="$1"
PROBE="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for program in Orvanto Quelbrin; do
    # A Windows program's lines end in "\r\n".
    WINEDEBUG=fixme+advapi,warn+eventlog "$WINE_RUN" "$PROBE" log "$program" 2>&1 |
        tr -d '\r' >"$work/out" || fail "$program: the probe failed"
    line='ostravel.db: [0-9T:.-]*Z probe: SQLSTATE 08001, native 0: connection refused, PWD=\*\*\*\*\*\*\*\*'
    grep -q "^$program\[[0-9]*\]: $line\$" "$work/out" || fail "$program: no line on standard error"
    grep -q "RegisterEventSourceW ((null),L\"$program\")" "$work/out" ||
        fail "$program: no event source named $program"
    grep -q "warn:eventlog:ReportEventW L\"$line\"" "$work/out" ||
        fail "$program: the line was not reported to the Event Log"
    if grep -q segredo "$work/out"; then fail "$program: the password is in the log"; fi
    [[ $failures -eq 0 ]] || cat "$work/out" >&2
done

# mode, file, expected ("ok" or the refusal's words)
cases=(
    "600|[database]\npassword=x|ok"
    "604|[database]\npassword=x|refused: .* has a password line but users other than its owner, SYSTEM and Administrators may read it; restrict it with: icacls \"Z:\\\\.*\\\\connection.ini\" /inheritance:r /remove:g \*S-1-1-0 /grant:r \*S-1-5-21-[0-9-]*:F \*S-1-5-18:F \*S-1-5-32-544:F$"
    "644|[database]\nuser=balcao|ok"
    "644|[database]\npassword=|refused: .* has a password line but users other than"
    "644|[database]\npassword=x\npassword=|refused: .* has a password line but users other than"
    "602|[database]\nuser=balcao|refused: .* may be changed by users other than its owner, SYSTEM and Administrators; restrict it with: icacls"
)
for c in "${cases[@]}"; do
    IFS='|' read -r mode text expected <<<"$c"
    file="$work/connection.ini"
    printf '%b\n' "$text" >"$file"
    chmod "$mode" "$file"
    got="$(env -u OSTRAVEL_DB_PASSWORD -u OSTRAVEL_DB_USER OSTRAVEL_CONFIG="Z:${file//\//\\}" \
        "$WINE_RUN" "$PROBE" settings 2>&1 | tr -d '\r')"
    [[ "$got" =~ ^$expected ]] || fail "mode $mode, $text: got: $got"
done
[[ $failures -eq 0 ]]
