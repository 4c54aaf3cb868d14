#!/usr/bin/env bash
# The shipped Patroni template (server/templates/patroni.yml) boots a cluster: filled in as
# ostravel-server(8) says (the member's name, the addresses of restapi and postgresql, etcd's
# hosts) and, for loopback, the folders (data_dir, pgpass, the socket's folder) and free ports,
# with the three passwords in Patroni's environment as env.conf gives them. One member, on an
# etcd of the test's own (v2 API, as the template wants): Patroni bootstraps the server, leads,
# and the superuser reaches it over the socket as the template's pg_hba lets it.
set -euo pipefail
SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

fail() {
    echo "FAIL: $*" >&2
    for f in "$DIR/patroni.log" "$DIR/etcd.log"; do
        [[ -f "$f" ]] && { echo "--- $f" >&2; tail -n 40 "$f" >&2; }
    done
    exit 1
}

IS_ROOT=0
[[ $(id -u) -eq 0 ]] && IS_ROOT=1
DIR=$(mktemp -d /tmp/ostravel-patroni-template-XXXXXX)
chmod 711 "$DIR"
# shellcheck source=scripts/devdb.d/common.sh
source "$SRC/scripts/devdb.d/common.sh"
mkdir -p "$DIR/run" "$DIR/etcd"
give_to_server "$DIR" "$DIR/run" "$DIR/etcd"

patroni_pid="" etcd_pid=""
stop_all() {
    [[ -n "$patroni_pid" ]] && kill "$patroni_pid" 2>/dev/null
    for _ in $(seq 1 100); do
        [[ -n "$patroni_pid" ]] && kill -0 "$patroni_pid" 2>/dev/null || break
        sleep 0.1
    done
    [[ -f "$DIR/data/postmaster.pid" ]] &&
        as_server /usr/lib/postgresql/15/bin/pg_ctl -D "$DIR/data" stop -m immediate >/dev/null 2>&1
    [[ -n "$etcd_pid" ]] && kill "$etcd_pid" 2>/dev/null
    rm -rf "$DIR"
}
trap stop_all EXIT

REST=$(pick_port)
PG=$(pick_port)
ETCD=$(pick_port)
PEER=$(pick_port)

# The template, filled in.
sed -e "s/192\.168\.10\.11:8008/127.0.0.1:$REST/g" \
    -e "s/hosts: 192\.168\.10\.11:2379,192\.168\.10\.12:2379,192\.168\.10\.13:2379/hosts: 127.0.0.1:$ETCD/" \
    -e "s/listen: 192\.168\.10\.11,127\.0\.0\.1:5432/listen: 127.0.0.1:$PG/" \
    -e "s/connect_address: 192\.168\.10\.11:5432/connect_address: 127.0.0.1:$PG/" \
    -e "s#data_dir: /var/lib/postgresql/15/main#data_dir: $DIR/data#" \
    -e "s#pgpass: /var/lib/postgresql/15-main.pgpass#pgpass: $DIR/pgpass#" \
    -e "s#unix_socket_directories: /var/run/postgresql#unix_socket_directories: $DIR/run#" \
    "$SRC/server/templates/patroni.yml" >"$DIR/member.yml"
for placeholder in 8008 2379 5432 /var/lib/postgresql /var/run/postgresql; do
    ! grep -q -- "$placeholder" "$DIR/member.yml" || fail "the template's $placeholder was not filled in"
done
give_to_server "$DIR/member.yml"

touch "$DIR/etcd.log" "$DIR/patroni.log"
give_to_server "$DIR/etcd.log" "$DIR/patroni.log"
as_server setsid -f etcd --name template --data-dir "$DIR/etcd/data" --enable-v2=true \
    --listen-client-urls "http://127.0.0.1:$ETCD" --advertise-client-urls "http://127.0.0.1:$ETCD" \
    --listen-peer-urls "http://127.0.0.1:$PEER" --initial-advertise-peer-urls "http://127.0.0.1:$PEER" \
    --initial-cluster "template=http://127.0.0.1:$PEER" </dev/null >>"$DIR/etcd.log" 2>&1
for _ in $(seq 1 300); do
    etcd_pid=$(pgrep -f "etcd --name template --data-dir $DIR/etcd/data" | head -n 1 || true)
    curl -s -m 1 "http://127.0.0.1:$ETCD/health" | grep -q true && break
    sleep 0.1
done
curl -s -m 1 "http://127.0.0.1:$ETCD/health" | grep -q true || fail "etcd does not start"

# The passwords as /etc/patroni/env.conf holds them.
as_server env PATRONI_SUPERUSER_PASSWORD="$(random_letters 20)" \
    PATRONI_REPLICATION_PASSWORD="$(random_letters 20)" PATRONI_REWIND_PASSWORD="$(random_letters 20)" \
    setsid -f /usr/bin/patroni "$DIR/member.yml" </dev/null >>"$DIR/patroni.log" 2>&1
leads=""
for _ in $(seq 1 1200); do
    patroni_pid=$(pgrep -f "patroni $DIR/member.yml" | head -n 1 || true)
    code=$(curl -s -o /dev/null -m 2 -w '%{http_code}' "http://127.0.0.1:$REST/primary" || true)
    if [[ "$code" == 200 ]]; then
        leads=yes
        break
    fi
    grep -q "Failed to bootstrap cluster" "$DIR/patroni.log" && break
    sleep 0.1
done
! grep -q "Failed to bootstrap cluster" "$DIR/patroni.log" || fail "Patroni failed to bootstrap the cluster"
[[ -n "$leads" ]] || fail "the member does not lead (REST /primary answers ${code:-nothing})"
out=$(as_server psql -X -At -h "$DIR/run" -p "$PG" -U postgres -d postgres \
    -c "select pg_is_in_recovery(), current_setting('synchronous_commit')" 2>&1) ||
    fail "the superuser does not reach the server over the socket: $out"
[[ "$out" == "f|on" ]] || fail "the leader answers [$out], not [f|on]"
echo "the template's member leads (REST /primary 200) and takes writes"
