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
# qt_build SOURCE BUILD_DIR PREFIX
qt_build() {
    # The toolchain file stays with the install: qt-cmake loads it, whichever checkout asks.
    cp "$TOOLCHAIN" "$3/mingw-w64.cmake" &&
        cd "$2" &&
        "$1/configure" -prefix "$3" "${qt_configure[@]}" \
            -DCMAKE_TOOLCHAIN_FILE="$3/mingw-w64.cmake" -G Ninja &&
        cmake --build . --parallel "$JOBS" &&
        cmake --install .
}
build_library qt Qt qt6-base "$qt_version" \
    "$qt_version ${qt_configure[*]} $(sha256sum <"$TOOLCHAIN" | cut -d' ' -f1)" qt_build
# shellcheck disable=SC2034 # scripts/windows configures the programs with its qt-cmake
QT_PREFIX="$LIBRARY_PREFIX"
