# shellcheck shell=bash
# Qt for Windows from Debian's qt6-base source package, of the version of the host's moc, uic and
# rcc (qt6-base-dev-tools), which the cross build uses. Only what the programs and their tests
# need: Core, Gui, Widgets, Test, Concurrent, the windows and offscreen platform plugins, with
# Qt's bundled zlib, pcre2, libpng, libjpeg, freetype and harfbuzz. Debian's source has no
# wintab.h, hence no tablet events. Sourced by scripts/windows; sets QT_PREFIX.

qt_version="$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools)"
qt_configure=(
    -release -shared -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-feature-sql -no-feature-network -no-feature-printsupport
    -no-feature-xml
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz
    -qt-host-path /usr
    --
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DFEATURE_tabletevent=OFF
)
QT_PREFIX="$(cached_prefix qt "$qt_version ${qt_configure[*]} $(sha256sum <"$TOOLCHAIN" | cut -d' ' -f1)")"
if [[ ! -f "$QT_PREFIX/.complete" ]]; then
    qt_source="$(debian_source qt6-base "$qt_version")"
    qt_build="$QT_PREFIX.build"
    log "building Qt $qt_version for Windows into $QT_PREFIX ($JOBS jobs)"
    rm -rf "$qt_build" "$QT_PREFIX"
    mkdir -p "$qt_build" "$QT_PREFIX"
    # The toolchain file stays with the install: qt-cmake loads it, whichever checkout asks.
    cp "$TOOLCHAIN" "$QT_PREFIX/mingw-w64.cmake"
    (cd "$qt_build" &&
        "$qt_source/configure" -prefix "$QT_PREFIX" "${qt_configure[@]}" \
            -DCMAKE_TOOLCHAIN_FILE="$QT_PREFIX/mingw-w64.cmake" -G Ninja &&
        cmake --build . --parallel "$JOBS" &&
        cmake --install .) >"$QT_PREFIX.log" 2>&1 || {
        log "the Qt build failed; its output: $QT_PREFIX.log"
        tail -n 40 "$QT_PREFIX.log" >&2
        exit 1
    }
    rm -rf "$qt_build"
    touch "$QT_PREFIX/.complete"
fi
WINDOWS_PREFIXES+=("$QT_PREFIX")
