# A private PostgreSQL 15 cluster for the tests and the demo: never a system service, on a port
# of its own. Source this file, then call pg_cluster_start NAME; it exports PGHOST, PGPORT and
# PGUSER for libpq and psql. pg_cluster_stop stops it.

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}

_pg_as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# A folder the server's user can enter: under var/ when it can reach the repository, else under
# the temporary folder.
_pg_base_dir() {
    local name=$1 root=$2
    if [ "$(id -u)" -ne 0 ] || runuser -u postgres -- test -x "$root" 2>/dev/null; then
        echo "$root/var/$name"
    else
        echo "${TMPDIR:-/tmp}/korva-$name-$(id -u)"
    fi
}

_pg_port_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pg_cluster_start() {
    local name=$1 root=$2
    PG_CLUSTER_DIR=$(_pg_base_dir "$name" "$root")
    # Unix socket paths are limited to about 107 bytes: keep the socket folder short.
    PG_SOCKET_DIR=$(mktemp -d "${TMPDIR:-/tmp}/korvapg.XXXXXX")
    mkdir -p "$PG_CLUSTER_DIR"
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$PG_CLUSTER_DIR" "$PG_SOCKET_DIR"
    fi
    if [ -f "$PG_CLUSTER_DIR/data/postmaster.pid" ]; then
        _pg_as_server "$PG_BIN/pg_ctl" -D "$PG_CLUSTER_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$PG_CLUSTER_DIR/data"
    _pg_as_server "$PG_BIN/initdb" -D "$PG_CLUSTER_DIR/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 \
        >"$PG_CLUSTER_DIR/initdb.log" 2>&1 || { cat "$PG_CLUSTER_DIR/initdb.log" >&2; return 1; }

    local port tries=0
    while :; do
        port=$((20000 + RANDOM % 30000))
        _pg_port_free "$port" && break
        tries=$((tries + 1))
        [ $tries -lt 50 ] || { echo "no free port for PostgreSQL" >&2; return 1; }
    done
    _pg_as_server "$PG_BIN/pg_ctl" -D "$PG_CLUSTER_DIR/data" -l "$PG_CLUSTER_DIR/server.log" -w -t 30 \
        -o "-p $port -k $PG_SOCKET_DIR -h 127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null ||
        { cat "$PG_CLUSTER_DIR/server.log" >&2; return 1; }
    export PGHOST=$PG_SOCKET_DIR PGPORT=$port PGUSER=postgres PG_CLUSTER_DIR PG_SOCKET_DIR
    unset PGDATABASE PGPASSWORD
    echo "PostgreSQL 15 started on port $port (data in $PG_CLUSTER_DIR/data)"
}

pg_cluster_stop() {
    [ -n "${PG_CLUSTER_DIR:-}" ] || return 0
    _pg_as_server "$PG_BIN/pg_ctl" -D "$PG_CLUSTER_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "${PG_SOCKET_DIR:-/nonexistent}"
}
