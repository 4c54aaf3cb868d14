#!/usr/bin/env bash
# includes_check.sh INCLUDES_PY SOURCE_DIR QT_HEADERS_DIR: the include check finds each kind of
# breach, against the repository's own ARCHITECTURE.md, in a checkout of a few files; and finds
# nothing in files that keep the rules.
set -euo pipefail
readonly CHECK="$1" SOURCE_DIR="$2" QT_DIR="$3"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

# FILE|INCLUDE LINE|what the breach line says ("" when the file keeps the rules)
cases=(
    'data/A.cpp|#include "forms/uA.h"|data may include only'
    'platform/core/A.cpp|#include "platform/db/DBTables.h"|platform/core may include only nothing of ours'
    'platform/core/B.cpp|#include <QWidget>|platform/core uses QtCore only, this is QtWidgets'
    'platform/db/A.cpp|#include <QLineEdit>|platform/db never uses Qt Widgets'
    'tools/A.cpp|#include <QGuiApplication>|tools uses QtCore only, this is QtGui'
    'platform/ui/A.cpp|#include <sql.h>|ODBC'"'"'s header outside platform/db'
    'forms/A.cpp|#include "platform/db/Odbc.h"|the ODBC layer'"'"'s header outside platform/db'
    'tests/db/A.cpp|#include "platform/db/Odbc.h"|the ODBC layer'"'"'s header outside platform/db'
    'data/B.cpp|#include "platform/db/ComponentSupport.h"|the engine components'"'"' own header outside platform/db'
    'platform/db/D.cpp|#include "platform/db/ComponentSupport.h"|'
    'forms/B.cpp|#include "Forms.h"|include our headers from the root by their folder'
    'forms/uB.cpp|#include "ui_uA.h"|generated for uA.cpp, included elsewhere'
    'login_app/A.cpp|#include "app/uPrinc.h"|login_app may include only'
    'platform/ui/Mask.cpp|#include "platform/ui/Forms.h"|reach the application through AppServices.h'
    'platform/ui/NewControl.h|#include "platform/ui/Forms.h"|reach the application through AppServices.h'
    'platform/ui/Dialogs.cpp|#include "platform/ui/Application.h"|reach the application through AppServices.h'
    'platform/ui/ComboItems.cpp|#include <QComboBox>|a model without widgets'
    'platform/ui/Accessibility.cpp|#include "platform/ui/Forms.h"|'
    'platform/ui/StdCtrls.cpp|#include "platform/ui/AppServices.h"|'
    'forms/B.cpp|#include "platform/ui/Forms.h"|'
    'forms/uA.cpp|#include "ui_uA.h"|'
    'bench/Plain.cpp|#include "ui_uA.h"|'
    'forms/uC.cpp|#include "moc_uC.cpp"|'
    'app/A.cpp|#include "platform/core/Conversions.h"|'
    'platform/db/B.cpp|#include <sql.h>|'
    'tests/db/B.cpp|#include <sql.h>|'
    'platform/db/C.cpp|#include <QLoggingCategory>|'
)
for c in "${cases[@]}"; do
    IFS='|' read -r file include expected <<<"$c"
    before=$FAILURES
    repo="$TMP/repo"
    rm -rf "$repo"
    mkdir -p "$repo/$(dirname "$file")"
    cp "$SOURCE_DIR/ARCHITECTURE.md" "$repo/"
    printf '%s\n' "$include" >"$repo/$file"
    git -C "$repo" init -q
    rc=0
    out=$(python3 "$CHECK" "$repo" "$QT_DIR") || rc=$?
    if [[ -z "$expected" ]]; then
        [[ $rc -eq 0 ]] || fail "$file with $include: a breach found: $out"
    else
        [[ $rc -eq 1 && "$out" == *"$file:1: "*"$expected"* ]] ||
            fail "$file with $include: expected a breach [$expected], got (exit $rc) $out"
    fi
    [[ $FAILURES -gt $before ]] || echo "ok: $file with $include"
done
[[ $FAILURES -eq 0 ]] || exit 1
