#!/usr/bin/env bash
# wine-run.sh PROGRAM.exe [ARGUMENTS]: runs a program of the Windows build under Wine, as ctest's
# CMAKE_CROSSCOMPILING_EMULATOR (cmake/WineTests.cmake).
# wine-run.sh --prefix: makes the Wine prefix (the first start in a new prefix takes long).
# Environment: WINEPREFIX, the build's own prefix; OSTRAVEL_WINE_DLLS, the folders of the DLLs
# the programs need (MinGW's runtime, Qt), ":"-separated, given to Wine as WINEPATH. Wine's own
# messages are off unless WINEDEBUG says otherwise.
set -euo pipefail
: "${WINEPREFIX:?wine-run.sh: WINEPREFIX is not set}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No desktop integration in a test's prefix: no menu entries, no file associations, no Mono or
# Gecko installer dialogs.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}"
WINE=/usr/lib/wine/wine64

winepath=()
IFS=: read -r -a dirs <<<"${OSTRAVEL_WINE_DLLS:-}"
for dir in "${dirs[@]}"; do
    [[ -n "$dir" ]] && winepath+=("Z:${dir//\//\\}")
done
WINEPATH="$(IFS=';'; echo "${winepath[*]}")"
export WINEPATH

if [[ "${1:-}" == --prefix ]]; then
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot --init
    # wineboot returns before the prefix's registry is written: wait for its server to finish.
    /usr/lib/wine/wineserver -w
    exit 0
fi
exec "$WINE" "$@"
