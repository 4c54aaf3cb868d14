# Helpers of the package tests: the package built by package_build, unpacked into a root of the
# test's own that every user (postgres included) may read.
# shellcheck disable=SC2034 # the variables set here are read by the tests that source it
set -euo pipefail
readonly PACKAGE_DIR="$1"
WORK=$(mktemp -d)
chmod 755 "$WORK"
STARTED_PIDS=()
cleanup_work() {
    local pid
    for pid in "${STARTED_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup_work EXIT
FAILED=0
fail() {
    echo "FAIL: $*" >&2
    FAILED=1
}
die() {
    echo "FAIL: $*" >&2
    exit 1
}

# PACKAGE (before sourcing) names the package to unpack: ostravel (the default) or ostravel-server.
debs=("$PACKAGE_DIR"/"${PACKAGE:-ostravel}"_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || die "not one package in $PACKAGE_DIR: ${debs[*]}"
readonly DEB="${debs[0]}"
readonly ROOT="$WORK/root"
mkdir "$ROOT"
chmod 755 "$ROOT"
dpkg-deb -x "$DEB" "$ROOT"

# section FILE NAME: the "key=value" lines of one ini section, blanks around "=" removed.
ini_section() {
    awk -v s="[$2]" '/^\[/ { on = ($0 == s); next } on && NF' "$1" | sed 's/ *= */=/'
}
desktop_key() { ini_section "$ROOT/usr/share/applications/$1" "Desktop Entry" | sed -n "s/^$2=//p"; }
