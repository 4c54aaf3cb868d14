#!/usr/bin/env bash
# smoke.sh WINE_RUN ORVANTO.exe QUELBRIN.exe: the Windows programs under Wine on the suite's
# Xvfb, driven by real key presses (tests/smoke/smoke.sh windows), in a Wine prefix of the
# test's own; they reach the test cluster through Wine's odbc32, which hands the calls to the
# host's unixODBC and psqlODBC.
set -euo pipefail
readonly WINE_RUN="$1" ORVANTO="$2" QUELBRIN="$3"
TMP=$(mktemp -d)
export WINEPREFIX="$TMP/prefix"
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$TMP"' EXIT
"$WINE_RUN" --prefix >/dev/null 2>&1
for program in orvanto quelbrin; do
    exe="$ORVANTO"
    [[ $program == quelbrin ]] && exe="$QUELBRIN"
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$WINE_RUN" "$exe" >"$TMP/$program"
    chmod +x "$TMP/$program"
done
rc=0
"$(dirname "${BASH_SOURCE[0]}")/../smoke/smoke.sh" windows "$TMP/orvanto" "$TMP/quelbrin" || rc=$?
exit $rc
