# shellcheck shell=bash
# A bare PostgreSQL cluster of a test's own (initdb and a server, no server side loaded), for the
# tests that need an empty cluster: an upgrade from an earlier version, a restore. Its superuser
# reaches it over the socket in a folder of the test's alone (trust there); 127.0.0.1 asks for
# a password (scram-sha-256), as a real server's network does. Durability is off: it is thrown
# away. Source it, then: start_own_cluster DIR; own_sql ...; the trap stops it.
PGBIN=/usr/lib/postgresql/15/bin
if [[ $(id -u) -eq 0 ]]; then
    as_server() { runuser -u postgres -- "$@"; }
    OWN_SUPERUSER=postgres
else
    as_server() { "$@"; }
    OWN_SUPERUSER=$(id -un)
fi
OWN_DIRS=()
stop_own_clusters() {
    local d
    for d in "${OWN_DIRS[@]}"; do
        as_server "$PGBIN/pg_ctl" -D "$d/data" -m immediate -w stop >/dev/null 2>&1 || true
    done
}

# start_own_cluster DIR: initdb in DIR/data and start it; sets OWN_DIR, OWN_PORT and exports
# libpq's PGHOST, PGPORT and PGUSER for the superuser (the server command reads them).
start_own_cluster() {
    OWN_DIR="$1"
    mkdir -p "$OWN_DIR/data" "$OWN_DIR/run"
    chmod 755 "$OWN_DIR"
    chmod 700 "$OWN_DIR/data" "$OWN_DIR/run"
    [[ $(id -u) -eq 0 ]] && chown postgres: "$OWN_DIR/data" "$OWN_DIR/run"
    as_server "$PGBIN/initdb" -D "$OWN_DIR/data" -E UTF8 --locale=C.UTF-8 -U "$OWN_SUPERUSER" \
        --auth-local=trust --auth-host=scram-sha-256 >"$OWN_DIR/initdb.log" 2>&1 || {
        echo "FAIL: initdb: $(cat "$OWN_DIR/initdb.log")" >&2
        exit 1
    }
    OWN_DIRS+=("$OWN_DIR")
    for _ in 1 2 3 4 5; do
        OWN_PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
        if as_server "$PGBIN/pg_ctl" -D "$OWN_DIR/data" -l "$OWN_DIR/data/server.log" -w -t 120 \
            -o "-k $OWN_DIR/run -p $OWN_PORT -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
            start >/dev/null 2>&1; then
            export PGHOST="$OWN_DIR/run" PGPORT="$OWN_PORT" PGUSER="$OWN_SUPERUSER"
            return 0
        fi
    done
    echo "FAIL: the test's own cluster does not start: $(tail -n 20 "$OWN_DIR/data/server.log")" >&2
    exit 1
}

# own_sql DB [psql arguments]: as the superuser, rows unaligned and "|"-separated.
own_sql() {
    local db="$1"
    shift
    PGDATABASE="$db" "$PGBIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 "$@"
}

# own_login LOGIN PASSWORD: login_sql logs in as LOGIN over 127.0.0.1 to the cluster started last.
own_login() {
    OWN_LOGIN="$1"
    (
        umask 077
        printf '127.0.0.1:%s:*:%s:%s\n' "$OWN_PORT" "$1" "$2" >>"$OWN_DIR/login-pgpass"
    )
}
# shellcheck disable=SC2120 # the tests that source this file pass psql's arguments
login_sql() {
    PGPASSFILE="$OWN_DIR/login-pgpass" "$PGBIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 -h 127.0.0.1 \
        -p "$OWN_PORT" -U "$OWN_LOGIN" -d ostravel "$@"
}

# register_rows KEY [PASSWORD]: rows of every kind in the database ostravel, registered as the
# programs do (the login of own_login calling the functions), and two staff members as an
# administrator stores them. KEY is a number of the round's own. PASSWORD is what splogin gets for
# the new user: by default a bcrypt hash, as the programs send it; the first release took the
# password itself.
register_rows() {
    local k=$1 pass=${2:-'$2b$12$abcdefghijklmnopqrstuvABCDEFGHIJKLMNOPQRSTUVWXYZ01234'}
    own_sql ostravel -c "insert into ostravel.funcionario (rg, nome, cargo) values ('F${k}1', 'Mariana Souto', 'Agente'), ('F${k}2', 'José Lemos', null)"
    login_sql <<SQL
select spcadlocalizacao(${k}1, 'Pavilhão Norte');
select spcadlocalizacao(${k}2, 'Ala de Saúde');
select spcadsetor(${k}1, 'Setor A', '${k}1');
select spcadsetor(${k}2, 'Setor B', ${k}2);
select spcadcela(${k}1, 4, 'N', 'F${k}1', '${k}1');
select spcadcela(${k}2, 1, 'S', 'F${k}2', '${k}2');
select splogin('ana${k}', 'Ana Viana', '${pass}');
begin;
select spcadfichapsico('Médio', 'Solteiro', 'ficha de D${k}1', 'Família visita');
select spcaddetento('D${k}1', 'Carlos Prado', 'Caco', 'M', '1980-02-03', 'Recife', 'Pai', 'Mãe',
                    '2020-05-06', null, 'Dr. Lima', 'Art. 155', 72.5, 1.75, 'Parda', 'S',
                    'Castanhos', 'Pretos', 'Pedreiro', 2, 'Cicatriz', 'Nenhuma', ${k}1);
commit;
begin;
select spcadfichapsico('Superior', 'Casado', 'ficha de D${k}2', null);
select spcaddetento('D${k}2', 'Rui Mota', null, 'M', '1975-12-31', null, null, null,
                    '2021-01-01', '2023-01-01', null, null, null, null, null, null,
                    null, null, null, 1, null, null, ${k}2);
commit;
SQL
}

# own_data_source DIR PASSWORD: the programs' data source for the cluster started last and the
# settings file of the own_login login, in DIR (odbc.ini, odbcinst.ini, connection.ini); prints
# the environment the data module needs, for env(1).
own_data_source() {
    local driver="" f
    for f in /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so; do
        [[ -f "$f" ]] && driver=$f && break
    done
    printf '[PostgreSQL Unicode]\nDriver = %s\nCommLog = 0\nDebug = 0\n' "$driver" >"$1/odbcinst.ini"
    printf '[varzelia_odbc_dbgrad]\nDriver = %s\nServername = 127.0.0.1\nPort = %s\nDatabase = ostravel\n' \
        "$driver" "$OWN_PORT" >"$1/odbc.ini"
    (
        umask 077
        printf '[database]\nuser=%s\npassword=%s\n' "$OWN_LOGIN" "$2" >"$1/connection.ini"
    )
    echo "ODBCSYSINI=$1 ODBCINI=$1/odbc.ini OSTRAVEL_CONFIG=$1/connection.ini"
}

# expect_same WHAT FILE1 FILE2: passes when the two files are the same, else fails with the diff.
expect_same() {
    if diff -u "$2" "$3" >"$2.diff"; then
        pass "$1"
    else
        fail "$1: they differ:
$(head -n 60 "$2.diff")"
    fi
}
# The inmates of the database ostravel with the observations of the record linked to each.
linked_records() {
    own_sql ostravel -c "select string_agg(d.rg || ':' || f.obs_medicas, ',' order by d.rg)
                           from ostravel.detento d join ostravel.ficha_psico f using (idficha)"
}
