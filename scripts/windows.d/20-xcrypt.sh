# shellcheck shell=bash
# libxcrypt for Windows from Debian's libxcrypt source package, of the version the Debian build
# links (libcrypt-dev): the same bcrypt, cost 12, as on Debian. bcrypt alone (the $2a$ the data
# module makes, and $2b$), no obsolete API, a DLL (libcrypt-2.dll) beside the programs as
# libcrypt.so.1 is on Debian. Its own entropy source is not used on Windows (it would read a file
# named /dev/urandom): the programs hand it the salt's bytes from BCryptGenRandom. Needs
# autoconf, automake and libtool (scripts/setup). Sourced by scripts/windows; sets XCRYPT_PREFIX.

xcrypt_version="$(dpkg-query -W -f='${source:Version}' libcrypt-dev)"
xcrypt_configure=(
    --host=x86_64-w64-mingw32 "--enable-hashes=bcrypt,bcrypt_a" --enable-obsolete-api=no
    --disable-symvers --disable-werror --disable-static --enable-shared
    CC=x86_64-w64-mingw32-gcc-posix
)
XCRYPT_PREFIX="$(cached_prefix xcrypt "$xcrypt_version ${xcrypt_configure[*]}")"
if [[ ! -f "$XCRYPT_PREFIX/.complete" ]]; then
    xcrypt_source="$(debian_source libxcrypt "$xcrypt_version")"
    xcrypt_build="$XCRYPT_PREFIX.build"
    log "building libxcrypt $xcrypt_version for Windows into $XCRYPT_PREFIX"
    rm -rf "$xcrypt_build" "$XCRYPT_PREFIX"
    mkdir -p "$XCRYPT_PREFIX"
    # The source package has no configure script: autoreconf a copy, leaving the cache's pristine.
    cp -a "$xcrypt_source" "$xcrypt_build"
    # A DLL with MinGW needs libtool's -no-undefined at the link.
    (cd "$xcrypt_build" &&
        autoreconf -fi &&
        ./configure --prefix="$XCRYPT_PREFIX" "${xcrypt_configure[@]}" &&
        make -j "$JOBS" LDFLAGS=-no-undefined &&
        make install LDFLAGS=-no-undefined) >"$XCRYPT_PREFIX.log" 2>&1 || {
        log "the libxcrypt build failed; its output: $XCRYPT_PREFIX.log"
        tail -n 40 "$XCRYPT_PREFIX.log" >&2
        exit 1
    }
    rm -rf "$xcrypt_build"
    touch "$XCRYPT_PREFIX/.complete"
fi
WINDOWS_PREFIXES+=("$XCRYPT_PREFIX")
