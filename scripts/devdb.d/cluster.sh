# shellcheck shell=bash
# The cluster itself: devdb start, stop, status and env, and the files that clients read
# (sourced by scripts/devdb).
COMMANDS+=(start stop status env)

# Why the `postgres` system user cannot enter DIR: the first folder on the way down from / that
# it may not search (a folder of mode 700 under /tmp or /root, say), with the mode it needs.
blocked_path_message() {
    local path="" part blocker=""
    local IFS=/
    for part in ${DIR#/}; do
        path+="/$part"
        if ! runuser -u postgres -- test -x "$path"; then
            blocker="$path"
            break
        fi
    done
    if [[ -z "$blocker" || ! -d "$blocker" ]]; then
        echo "the 'postgres' system user cannot enter $DIR; give a DIR under /tmp or /var/lib"
        return
    fi
    local mode
    mode=$(stat -c %a "$blocker")
    printf "the 'postgres' system user cannot enter %s: the folder %s (mode %s, owner %s) does not let it search; it needs mode %03o (chmod o+x %s), or give a DIR elsewhere, under /var/lib say" \
        "$DIR" "$blocker" "$mode" "$(stat -c %U "$blocker")" "$((8#$mode | 8#001))" "$blocker"
}

check_paths() {
    local sock="$SOCKET_DIR/.s.PGSQL.65535"
    [[ ${#sock} -lt 107 ]] ||
        die "the folder $DIR is too long for a Unix socket path (${#sock} of at most 106 bytes); give a shorter DIR"
    if [[ $IS_ROOT -eq 1 ]]; then
        id postgres >/dev/null 2>&1 || die "running as root needs the 'postgres' system user (Debian: postgresql-15)"
        runuser -u postgres -- test -x "$DIR" || die "$(blocked_path_message)"
    fi
}

init_cluster() {
    echo "devdb: creating a cluster in $DIR" >&2
    rm -rf "$PGDATA_DIR" "$SOCKET_DIR"
    mkdir -p "$PGDATA_DIR" "$SOCKET_DIR"
    chmod 700 "$PGDATA_DIR"
    give_to_server "$PGDATA_DIR" "$SOCKET_DIR"

    local admin_pw
    admin_pw=$(random_letters 20)
    write_settings "$DIR/admin.ini" "$ADMIN_USER" "$admin_pw"
    # initdb reads the superuser's password from a file that the server's user can read.
    local pwfile="$DIR/.initdb-pw"
    printf '%s\n' "$admin_pw" | write_private "$pwfile"
    give_to_server "$pwfile"
    local locale=C.UTF-8 nosync=()
    locale -a 2>/dev/null | grep -qix 'c\.utf-\?8' || locale=C
    [[ $THROWAWAY -eq 1 ]] && nosync=(--no-sync)
    if ! as_server "$BINDIR/initdb" -D "$PGDATA_DIR" -U "$ADMIN_USER" --pwfile="$pwfile" \
        --auth=scram-sha-256 -E UTF8 --locale="$locale" "${nosync[@]}" >"$DIR/initdb.log" 2>&1; then
        rm -f "$pwfile"
        cat "$DIR/initdb.log" >&2
        die "initdb failed"
    fi
    rm -f "$pwfile"

    as_server tee -a "$PGDATA_DIR/postgresql.conf" >/dev/null <<CONF

# devdb
listen_addresses = '127.0.0.1'
unix_socket_directories = '$SOCKET_DIR'
unix_socket_permissions = 0700
password_encryption = 'scram-sha-256'
timezone = 'UTC'
log_timezone = 'UTC'
max_connections = 200
shared_buffers = 32MB
logging_collector = off
log_line_prefix = '%m [%p] %q%u@%d '
include_if_exists = 'devdb-throwaway.conf'
CONF
    # No trust anywhere: the socket and loopback both ask for the password.
    as_server tee "$PGDATA_DIR/pg_hba.conf" >/dev/null <<CONF
# devdb: every path asks for a password
local   all   all                 scram-sha-256
host    all   all   127.0.0.1/32  scram-sha-256
CONF
    # The application's role gets its password now; it stays for the cluster's life.
    write_settings "$DIR/connection.ini" "$APP_USER" "$(random_letters 7)"
    rm -f "$DIR/schema.sum"
}

# Durability: only devdb-throwaway.conf (a cluster made with --throwaway) turns the three
# switches off; the default folder never keeps it.
set_durability() {
    local changed=0
    if [[ $THROWAWAY -eq 1 && ! -f "$THROWAWAY_CONF" ]]; then
        as_server tee "$THROWAWAY_CONF" >/dev/null <<CONF
# devdb start --throwaway: a cluster for tests that is thrown away. A crash of the server loses
# commits that it confirmed. Never for a cluster whose rows matter.
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
        changed=1
    elif [[ $EXPLICIT_DIR -eq 0 && -f "$THROWAWAY_CONF" ]]; then
        as_server rm -f "$THROWAWAY_CONF"
        changed=1
    fi
    # A running server is restarted (a reload would apply them only some time later).
    if [[ $changed -eq 1 ]] && server_running; then
        as_server "$BINDIR/pg_ctl" restart -D "$PGDATA_DIR" -l "$LOG_FILE" -m fast -w -t 60 >/dev/null
    fi
    return 0
}

# start_server DATA PORT_FILE LOG [SOCKET]: a server (the cluster, the standby) on a free port,
# kept in PORT_FILE; SOCKET is its socket folder when it is not the one of its postgresql.conf.
start_server() {
    local data="$1" port_file="$2" log="$3"
    local socket_opt="" port tries
    [[ -n "${4:-}" ]] && socket_opt=" -k $4"
    [[ -f "$log" ]] || touch "$log"
    chmod 600 "$log"
    give_to_server "$log"
    for tries in 1 2 3 4 5; do
        port=""
        [[ -f "$port_file" ]] && port=$(cat "$port_file")
        if [[ -z "$port" ]] || port_in_use "$port"; then
            port=$(pick_port)
        fi
        echo "$port" >"$port_file"
        if as_server "$BINDIR/pg_ctl" start -D "$data" -l "$log" -w -t 60 \
            -o "-p $port$socket_opt" >/dev/null; then
            return 0
        fi
        # Another program may have taken the port meanwhile: try another one.
        rm -f "$port_file"
        echo "devdb: the server did not start on port $port (attempt $tries); see $log" >&2
    done
    tail -n 20 "$log" >&2 || true
    die "the server does not start"
}

# SCRAM-SHA-256 verifier of the password read from stdin (what psql's \password sends).
scram_verifier() {
    # shellcheck disable=SC2016 # Perl's variables, not the shell's
    perl -MDigest::SHA=hmac_sha256,sha256 -MMIME::Base64 -e '
        my $pw = <STDIN>; chomp $pw;
        open(my $r, "<", "/dev/urandom") or die; read($r, my $salt, 16) == 16 or die;
        my $iter = 4096;
        my $u = hmac_sha256($salt . pack("N", 1), $pw); my $t = $u;
        for (2 .. $iter) { $u = hmac_sha256($u, $pw); $t ^= $u; }
        my $ck = hmac_sha256("Client Key", $t); my $sk = hmac_sha256("Server Key", $t);
        print "SCRAM-SHA-256\$$iter:", encode_base64($salt, ""), "\$",
              encode_base64(sha256($ck), ""), ":", encode_base64($sk, "");'
}

schema_sum() {
    (cd "$SOURCE_DIR" && find server/postgresql scripts/devdb scripts/devdb.d -type f -print0 |
        sort -z | xargs -0 sha256sum) | sha256sum | cut -d' ' -f1
}

# The application's login role: created if missing, its password set from connection.ini.
setup_app_role() {
    local verifier
    verifier=$(settings_value "$DIR/connection.ini" password | scram_verifier)
    admin_psql postgres <<SQL
SELECT format('CREATE ROLE %I LOGIN', '$APP_USER')
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$APP_USER') \gexec
ALTER ROLE "$APP_USER" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD '$verifier';
-- The application's logins reach their own database only: no connection to the others, no
-- temporary tables there (PUBLIC has both by default).
REVOKE CONNECT, TEMPORARY ON DATABASE postgres, template1 FROM PUBLIC;
SQL
}

load_database() {
    echo "devdb: loading the server side into database $DATABASE" >&2
    admin_psql postgres <<SQL
DROP DATABASE IF EXISTS $DATABASE WITH (FORCE);
CREATE DATABASE $DATABASE ENCODING 'UTF8' TEMPLATE template0;
SQL
    # The tests and benchmarks run crowds of clients as this one login: more than a real
    # login's default of 10 sessions, fewer than the cluster's 200 slots.
    admin_psql "$DATABASE" -v app_role="$APP_USER" -v connection_limit=150 \
        -f "$SERVER_SQL/load.sql" >/dev/null
    admin_psql "$DATABASE" -f "$SERVER_SQL/demo/seed.sql" >/dev/null
    schema_sum >"$DIR/schema.sum"
}

# The loopback servers the application reaches: the cluster alone, or with a standby both, of
# which libpq takes the one that accepts writes. server_hosts prints "HOSTS PORTS".
server_hosts() {
    local port
    port=$(cat "$DIR/port")
    if [[ -f "$DIR/patroni/m3/port" ]]; then
        echo "127.0.0.1,127.0.0.1,127.0.0.1 $port,$(cat "$DIR/patroni/m2/port"),$(cat "$DIR/patroni/m3/port")"
    elif [[ -f "$STANDBY_DIR/port" ]]; then
        echo "127.0.0.1,127.0.0.1 $port,$(cat "$STANDBY_DIR/port")"
    else
        echo "127.0.0.1 $port"
    fi
}

# The data source's server keys. psqlODBC keeps only 9 characters of Port, so a list of ports
# goes through pqopt (no braces there in odbc.ini, and no Servername/Port beside it, whose host
# would conflict). connect_timeout: a host that does not answer is given up after 5 s.
server_keys() {
    local hosts ports
    read -r hosts ports < <(server_hosts)
    if [[ "$ports" == *,* ]]; then
        echo "pqopt = host=$hosts port=$ports target_session_attrs=read-write connect_timeout=5"
    else
        printf 'Servername = %s\nPort = %s\n' "$hosts" "$ports"
    fi
}

# What clients read: the data sources (odbc.ini, odbcinst.ini), and for libpq the services
# (pg_service.conf: `admin`, the superuser over the socket; `app`, the application's role over
# 127.0.0.1, as the programs connect) with the passwords of both in a 0600 pgpass. The standby
# reads the same pgpass, so as root it belongs to the `postgres` user (root reads it all the same).
write_client_files() {
    local driver section hosts ports
    driver=$(find_odbc_driver)
    read -r hosts ports < <(server_hosts)
    {
        for section in varzelia_odbc_dbgrad varzelia_admin; do
            cat <<INI
[$section]
Description = Ostravel development database (devdb)
Driver = $driver
$(server_keys)
Database = $DATABASE

INI
        done
    } >"$DIR/odbc.ini.tmp"
    # psqlODBC reads its logging switches from the [PostgreSQL Unicode] section of odbcinst.ini
    # whatever the data source names, and Debian registers it with CommLog=1: every program
    # would leave a psqlodbc_*.log in /tmp. This odbcinst.ini (ODBCSYSINI=DIR) turns that off.
    cat >"$DIR/odbcinst.ini.tmp" <<INI
[PostgreSQL Unicode]
Description = PostgreSQL ODBC driver (Unicode version)
Driver = $driver
CommLog = 0
Debug = 0
INI
    local attrs=""
    [[ "$ports" == *,* ]] && attrs=$'\ntarget_session_attrs=read-write'
    cat >"$DIR/pg_service.conf.tmp" <<INI
[admin]
host=$SOCKET_DIR
port=$(cat "$DIR/port")
user=$ADMIN_USER
dbname=$DATABASE

[app]
host=$hosts
port=$ports$attrs
user=$APP_USER
dbname=$DATABASE
INI
    chmod 644 "$DIR/odbc.ini.tmp" "$DIR/odbcinst.ini.tmp" "$DIR/pg_service.conf.tmp"
    mv -f "$DIR/odbc.ini.tmp" "$DIR/odbc.ini"
    mv -f "$DIR/odbcinst.ini.tmp" "$DIR/odbcinst.ini"
    mv -f "$DIR/pg_service.conf.tmp" "$DIR/pg_service.conf"
    printf '*:*:*:%s:%s\n' "$ADMIN_USER" "$(settings_value "$DIR/admin.ini" password)" \
        "$APP_USER" "$(settings_value "$DIR/connection.ini" password)" | write_private "$DIR/pgpass"
    give_to_server "$DIR/pgpass"
}

cmd_start() {
    mkdir -p "$DIR"
    # The folder receives passwords: one that another user made first (a test folder's name can
    # be guessed), or a link, could hand them over.
    [[ -d "$DIR" && ! -L "$DIR" && -O "$DIR" ]] ||
        die "$DIR must be a folder of your own, not a link nor another user's"
    if (((8#$(stat -c %a "$DIR") & 8#022) != 0)); then
        die "$DIR must not be writable by group or others (chmod go-w $DIR)"
    fi
    [[ $IS_ROOT -eq 1 ]] && chmod 755 "$DIR"
    check_paths
    take_lock
    [[ ! -f "$DIR/fenced" ]] || die "$(cat "$DIR/fenced")"
    # Patroni chooses which member leads (DIR/data may be a replica now).
    [[ ! -f "$PATRONI_DIR/m3.yml" ]] ||
        die "$DIR holds a Patroni cluster: devdb patroni $DIR starts it, devdb stop $DIR stops it"
    local fresh=0
    if ! [[ -f "$PGDATA_DIR/PG_VERSION" && -f "$DIR/admin.ini" && -f "$DIR/connection.ini" ]]; then
        init_cluster
        fresh=1
    fi
    # Another user name (OSTRAVEL_DB_USER) than the cluster had: a new role, password and load.
    if [[ "$(settings_value "$DIR/connection.ini" user)" != "$APP_USER" ]]; then
        write_settings "$DIR/connection.ini" "$APP_USER" "$(random_letters 7)"
        fresh=1
    fi
    set_durability
    if server_running; then
        [[ -f "$DIR/port" ]] || die "a server runs in $DIR but its port file is missing"
    else
        start_server "$PGDATA_DIR" "$DIR/port" "$LOG_FILE"
        [[ $EXPLICIT_DIR -eq 1 ]] && fresh=1
    fi
    write_client_files
    setup_app_role
    if [[ $fresh -eq 1 || ! -f "$DIR/schema.sum" || "$(cat "$DIR/schema.sum")" != "$(schema_sum)" ]]; then
        load_database
    fi
    echo "devdb: running in $DIR on 127.0.0.1:$(cat "$DIR/port") (database $DATABASE, user $APP_USER)" >&2
}

cmd_stop() {
    [[ -d "$DIR" ]] || return 0
    take_lock
    local i
    for ((i = ${#STOP_FIRST[@]} - 1; i >= 0; i--)); do
        "${STOP_FIRST[i]}"
    done
    if server_running; then
        as_server "$BINDIR/pg_ctl" stop -D "$PGDATA_DIR" -m fast -w -t 60 >/dev/null
        echo "devdb: stopped the server in $DIR" >&2
    else
        echo "devdb: no server runs in $DIR" >&2
    fi
}

cmd_status() {
    if server_running; then
        echo "running in $DIR on 127.0.0.1:$(cat "$DIR/port" 2>/dev/null)"
    else
        echo "not running ($DIR)"
        exit 3
    fi
}

cmd_env() {
    printf 'export ODBCINI=%q\n' "$DIR/odbc.ini"
    printf 'export OSTRAVEL_CONFIG=%q\n' "$DIR/connection.ini"
    printf 'export ODBCSYSINI=%q\n' "$DIR"
}
