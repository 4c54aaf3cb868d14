# shellcheck shell=bash
# libxcrypt for Windows from Debian's libxcrypt source package, of the version the Debian build
# links (libcrypt-dev): the same bcrypt, cost 12, as on Debian. bcrypt alone (the $2a$ the data
# module makes, and $2b$), no obsolete API, a DLL (libcrypt-2.dll) beside the programs as
# libcrypt.so.1 is on Debian. Its own entropy source is not used on Windows (it would read a file
# named /dev/urandom): the programs hand it the salt's bytes from BCryptGenRandom. Needs
# autoconf, automake and libtool (scripts/setup). Sourced by scripts/windows; adds its prefix to
# WINDOWS_PREFIXES.

xcrypt_version="$(dpkg-query -W -f='${source:Version}' libcrypt-dev)"
xcrypt_configure=(
    --host=x86_64-w64-mingw32 "--enable-hashes=bcrypt,bcrypt_a" --enable-obsolete-api=no
    --disable-symvers --disable-werror --disable-static --enable-shared
    CC=x86_64-w64-mingw32-gcc-posix
)
# xcrypt_build SOURCE BUILD_DIR PREFIX
xcrypt_build() {
    # The source package has no configure script: autoreconf a copy, leaving the cache's pristine.
    # A DLL with MinGW needs libtool's -no-undefined at the link.
    cp -a "$1/." "$2" &&
        cd "$2" &&
        autoreconf -fi &&
        ./configure --prefix="$3" "${xcrypt_configure[@]}" &&
        make -j "$JOBS" LDFLAGS=-no-undefined &&
        make install LDFLAGS=-no-undefined
}
build_library xcrypt libxcrypt libxcrypt "$xcrypt_version" \
    "$xcrypt_version ${xcrypt_configure[*]}" xcrypt_build
