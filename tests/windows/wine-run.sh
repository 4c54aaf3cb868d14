#!/usr/bin/env bash
# wine-run.sh PROGRAM.exe [ARGUMENTS]: runs a program of the Windows build under Wine, as ctest's
# CMAKE_CROSSCOMPILING_EMULATOR (cmake/WineTests.cmake).
# wine-run.sh --prefix: makes the Wine prefix (the first start in a new prefix takes long).
# wine-run.sh --end: ends what still runs in the prefix.
# Environment: WINEPREFIX, the build's own prefix (or a test's own); OSTRAVEL_WINE_DLLS, the folders of the DLLs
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

case "${1:-}" in
    --prefix)
        # What an earlier run left in the prefix ends first; the prefix's services are shut down
        # after it is made (its registry written), so that each test starts the same way.
        /usr/lib/wine/wineserver -k 2>/dev/null || true
        mkdir -p "$WINEPREFIX"
        "$WINE" wineboot --init
        # OSTRAVEL_WINE_GRAPHICS=null (the build's own prefix): Wine's null display driver.
        # Without an X display Wine makes no window at all, not even the hidden ones of Qt's
        # event loop, and the offscreen platform's timers never fire.
        if [[ -n "${OSTRAVEL_WINE_GRAPHICS:-}" ]]; then
            "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics \
                /d "$OSTRAVEL_WINE_GRAPHICS" /f >/dev/null
        fi
        "$WINE" wineboot --shutdown
        /usr/lib/wine/wineserver -w
        exit 0
        ;;
    --end)
        # Ends every process left in the prefix (its services stay up otherwise).
        /usr/lib/wine/wineserver -k 2>/dev/null || true
        exit 0
        ;;
esac
exec "$WINE" "$@"
