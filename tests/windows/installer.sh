#!/usr/bin/env bash
# installer.sh SETUP.exe STAGE VERSION: the Windows installer (scripts/package) as an
# administrator runs it silently, in a Wine prefix of the test's own: every file of the stage
# folder lands in Program Files\Ostravel with the uninstaller, the Start menu entries, the
# uninstall key and the event log sources are there, the installed programs answer --version with the installed DLLs alone
# (no WINEPATH), a missing ODBC driver does not stop a silent install; the uninstaller leaves
# nothing in Program Files, the Start menu or the registry; a file of the administrator's own in
# the folder stays, with its folder.
set -euo pipefail
readonly SETUP="$1" STAGE="$2" VERSION="$3"
WINE=/usr/lib/wine/wine64
TMP=$(mktemp -d)
export WINEPREFIX="$TMP/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
unset WINEPATH
trap '/usr/lib/wine/wineserver -k 2>/dev/null; rm -rf "$TMP"' EXIT
FAILED=0
fail() {
    echo "FAIL: $*" >&2
    FAILED=1
}
# wine PROGRAM ARGS...: runs it and waits for every process of the prefix to end (an NSIS
# uninstaller copies itself away and returns at once).
wine() {
    local rc=0
    "$WINE" "$@" || rc=$?
    /usr/lib/wine/wineserver -w
    return $rc
}

mkdir -p "$WINEPREFIX"
wine wineboot --init >/dev/null 2>&1
programs="$WINEPREFIX/drive_c/Program Files"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostravel'
events_key='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application'
(cd "$programs" && find . | sort) >"$TMP/programs.before"
(cd "$menu" && find . | sort) >"$TMP/menu.before"

# ---- a silent install, without psqlODBC's driver ----
"$WINE" reg query 'HKLM\SOFTWARE\ODBC\ODBCINST.INI\PostgreSQL Unicode(x64)' >/dev/null 2>&1 &&
    fail "the new prefix has psqlODBC's driver already"
wine "$SETUP" /S || fail "the silent install exited with $?"
dir="$programs/Ostravel"
(cd "$STAGE" && find . -type f | sort) >"$TMP/staged"
(cd "$dir" && find . -type f ! -name uninstall.exe | sort) >"$TMP/installed" ||
    fail "nothing installed in $dir"
diff -u "$TMP/staged" "$TMP/installed" >&2 || fail "the installed files are not the staged ones"
[[ -f "$dir/uninstall.exe" ]] || fail "no uninstaller"
for link in Orvanto Quelbrin Manual "Uninstall Ostravel"; do
    [[ -f "$menu/Ostravel/$link.lnk" ]] || fail "no Start menu entry $link"
done
key=$("$WINE" reg query "$uninstall_key" 2>&1) || fail "no uninstall key: $key"
for source in Orvanto Quelbrin; do
    "$WINE" reg query "$events_key\\$source" /v EventMessageFile 2>&1 | tr -d '\r' |
        grep -qF 'C:\Program Files\Ostravel\ostravel-messages.dll' ||
        fail "the event log source $source is not registered"
done
grep -q "DisplayVersion    REG_SZ    $VERSION" <<<"$key" || fail "the uninstall key has not $VERSION: $key"

# The installed programs start with what the installer carried (the Qt DLLs and plugins, MinGW's
# runtime, libxcrypt) and nothing from the build.
for program in Orvanto Quelbrin ostravel-dsn; do
    out=$("$WINE" "C:\\Program Files\\Ostravel\\$program.exe" --version 2>&1) ||
        fail "$program.exe --version exited with $?: $out"
    [[ "$(tr -d '\r' <<<"$out")" == "$program $VERSION" ]] ||
        fail "$program.exe --version printed: $out"
done

# ---- the uninstaller: nothing left, but what is not its own ----
mkdir -p "$dir/notes"
echo mine >"$dir/notes/own.txt"
wine "C:\\Program Files\\Ostravel\\uninstall.exe" /S || fail "the silent uninstall exited with $?"
[[ "$(cd "$dir" && find . | sort)" == $'.\n./notes\n./notes/own.txt' ]] ||
    fail "the uninstaller left or took: $(cd "$dir" && find . | sort)"
rm -r "$dir/notes"
rmdir "$dir"
wine "$SETUP" /S
wine "C:\\Program Files\\Ostravel\\uninstall.exe" /S || fail "the second uninstall exited with $?"
(cd "$programs" && find . | sort) | diff -u "$TMP/programs.before" - >&2 ||
    fail "Program Files is not as before the install"
(cd "$menu" && find . | sort) | diff -u "$TMP/menu.before" - >&2 ||
    fail "the Start menu is not as before the install"
for key in "$uninstall_key" "$events_key\\Orvanto" "$events_key\\Quelbrin"; do
    "$WINE" reg query "$key" >/dev/null 2>&1 && fail "the key $key is still there"
done

exit $FAILED
