#!/usr/bin/env bash
# folders.sh DEVDB: as root, `devdb start DIR` with DIR below a folder that the `postgres` system
# user may not search refuses to start, naming the first such folder on the way down from / and
# the mode it needs.
set -euo pipefail
readonly DEVDB="$1"

if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: only root hands the cluster to the 'postgres' system user" >&2
    exit 77
fi

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
chmod 711 "$TMP"
FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

# LAYOUT (folders below the case's own folder, each "name:mode"), DIR below them, the folder
# expected in the message and the mode it needs.
cases=(
    "t:700|t/devdb|t|701"
    "t:755 t/a:700 t/a/b:755|t/a/b/devdb|t/a|701"
    "t:711 t/a:750|t/a/devdb|t/a|751"
    "t:700 t/a:700|t/a/devdb|t|701"
    "t:770 t/a:755|t/a/b/c/devdb|t|771"
)
n=0
for c in "${cases[@]}"; do
    IFS='|' read -r layout dir blocker needed <<<"$c"
    n=$((n + 1))
    base="$TMP/$n"
    mkdir "$base"
    for entry in $layout; do
        mkdir -p "$base/${entry%%:*}"
    done
    # Modes last: a folder of mode 700 may hold the folders made before it.
    for entry in $layout; do
        chmod "${entry##*:}" "$base/${entry%%:*}"
    done
    rc=0
    out=$("$DEVDB" start "$base/$dir" 2>&1) || rc=$?
    what="case $n ($layout, DIR $dir)"
    [[ $rc -ne 0 ]] || fail "$what: devdb started"
    [[ "$out" == *"the folder $base/$blocker (mode "*"it needs mode $needed (chmod o+x $base/$blocker)"* ]] ||
        fail "$what: the message does not name $blocker and mode $needed: $out"
    [[ "$out" != *"/root?"* ]] || fail "$what: the message blames /root: $out"
    [[ ! -e "$base/$dir/data" ]] || fail "$what: a cluster folder was made"
    echo "ok: $what: $out"
done
[[ $FAILURES -eq 0 ]] || exit 1
