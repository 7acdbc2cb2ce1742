#!/usr/bin/env bash
# Times the plant database's set-up on a private PostgreSQL: applying the whole schema to an
# empty database, applying it again, and cloning a test database from the template.
#
#   bench/plantdb.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
. scripts/lib/pgcluster.sh
trap pg_cluster_stop EXIT
pg_cluster_start bench "$root" >/dev/null

ms() { date +%s%3N; }
createdb bench_plant
t0=$(ms); plantdb/apply bench_plant >/dev/null; t1=$(ms)
plantdb/apply bench_plant >/dev/null; t2=$(ms)
plantdb/apply --demo bench_plant >/dev/null; t3=$(ms)
for i in 1 2 3 4 5; do createdb -T bench_plant "bench_clone_$i"; done; t4=$(ms)
echo "schema applied to an empty database: $((t1 - t0)) ms"
echo "schema applied again (no change):    $((t2 - t1)) ms"
echo "demo plant applied:                  $((t3 - t2)) ms"
echo "clone of the plant per test suite:   $(((t4 - t3) / 5)) ms"
