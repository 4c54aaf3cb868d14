# shellcheck shell=bash
# devdb's helpers, shared by every command (sourced by scripts/devdb).

die() {
    echo "devdb: $*" >&2
    exit 1
}

find_bindir() {
    if [[ -n "${OSTRAVEL_PG_BINDIR:-}" ]]; then
        echo "$OSTRAVEL_PG_BINDIR"
        return
    fi
    local d
    for d in /usr/lib/postgresql/15/bin $(printf '%s\n' /usr/lib/postgresql/*/bin | sort -Vr); do
        if [[ -x "$d/initdb" ]]; then
            echo "$d"
            return
        fi
    done
    command -v initdb >/dev/null 2>&1 && dirname "$(command -v initdb)" && return
    die "PostgreSQL's server programs (initdb, pg_ctl) are not installed (Debian: postgresql-15)."
}

find_odbc_driver() {
    local f
    for f in /usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so /usr/lib/*/odbc/psqlodbcw.so \
        /usr/lib/odbc/psqlodbcw.so /usr/local/lib/psqlodbcw.so; do
        if [[ -f "$f" ]]; then
            echo "$f"
            return
        fi
    done
    die "psqlODBC's Unicode driver psqlodbcw.so is not installed (Debian: odbc-postgresql)."
}

# The cluster's lock (fd 9, DIR/.lock): one command at a time changes a cluster and its files.
take_lock() {
    exec 9>"$DIR/.lock"
    flock 9
}

# The server's programs refuse to run as root; then they run as the `postgres` system user, from
# a folder that user may enter. The lock (fd 9) is not handed on: the server would hold it.
as_server() {
    if [[ $IS_ROOT -eq 1 ]]; then
        (cd "$DIR" && runuser -u postgres -- "$@" 9>&-)
    else
        (cd "$DIR" && "$@" 9>&-)
    fi
}

give_to_server() {
    [[ $IS_ROOT -eq 1 ]] && chown postgres:postgres "$@"
    return 0
}

# n lower-case letters from the kernel's random source.
random_letters() {
    local n="$1" out=""
    while [[ ${#out} -lt $n ]]; do
        # shellcheck disable=SC2018 # in the C locale a-z is the 26 letters, as wanted
        out+=$(LC_ALL=C tr -dc 'a-z' < <(head -c 512 /dev/urandom))
    done
    echo "${out:0:$n}"
}

# write_private FILE: stdin into FILE, readable by its owner only, replaced at once.
write_private() {
    (
        umask 077
        cat >"$1.tmp"
    )
    mv -f "$1.tmp" "$1"
}

# Writes a settings file "[database] user= password=" readable by its owner only.
write_settings() {
    printf '[database]\nuser=%s\npassword=%s\n' "$2" "$3" | write_private "$1"
}

settings_value() {
    sed -n "s/^$2=//p" "$1" | head -n 1
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# pick_port: a free port on 127.0.0.1, from below the kernel's range for outgoing connections'
# own ports: one picked inside it could be taken by any client's connection before the server
# that is handed it binds it (seen under a full test run: "Address already in use").
pick_port() {
    local p low=60000
    [[ -r /proc/sys/net/ipv4/ip_local_port_range ]] && read -r low _ </proc/sys/net/ipv4/ip_local_port_range
    ((low > 12000)) || low=60000
    for _ in $(seq 1 200); do
        p=$((10000 + RANDOM % (low - 10000)))
        port_in_use "$p" || {
            echo "$p"
            return
        }
    done
    die "found no free TCP port on 127.0.0.1"
}

# owned_pid PIDFILE MARK: the process id in PIDFILE when that process runs and its command line
# holds MARK (a path in its own folder); fails otherwise. A program killed without its cleanup
# leaves its file behind, and by then the number may belong to another program: never signal
# that one.
owned_pid() {
    local pid
    [[ -s "$1" ]] || return 1
    pid=$(head -n 1 "$1")
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$2" || return 1
    echo "$pid"
}

server_running() {
    [[ -f "$PGDATA_DIR/PG_VERSION" ]] && as_server "$BINDIR/pg_ctl" status -D "$PGDATA_DIR" >/dev/null 2>&1
}

# admin_psql DATABASE [PSQL-ARGS]: psql as the superuser over the socket, through the cluster's
# service file and password file.
admin_psql() {
    [[ -f "$DIR/pgpass" && -f "$DIR/pg_service.conf" ]] ||
        die "$DIR has no pg_service.conf and pgpass: run devdb start first"
    PGSERVICEFILE="$DIR/pg_service.conf" PGPASSFILE="$DIR/pgpass" PGCONNECT_TIMEOUT=30 \
        PGOPTIONS="-c client_min_messages=warning" \
        "$BINDIR/psql" -X -q -v ON_ERROR_STOP=1 "${@:2}" -d "service=admin dbname=$1"
}

cleanup() {
    rm -f "$DIR/.initdb-pw"
    return 0
}
