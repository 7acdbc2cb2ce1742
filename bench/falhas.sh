#!/usr/bin/env bash
# Recovery after each printer and link fault, seen from outside: from the printer (or the peer)
# being back to the next good box registered. One station per line kind on the demo plant, the
# virtual printer restarted in each fault mode, the link peers played byte for byte.
#
#   bench/falhas.sh [ROUNDS]      # default 3 rounds per fault; the table shows the median
#
# KORVA_BENCH_BUILD names the build folder (default build/release); KORVA_BENCH_SEM_BUILD=1 uses
# it as it is. KORVA_BENCH_MANTER=1 keeps the logs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
rodadas=${1:-3}
build=${KORVA_BENCH_BUILD:-build/release}

if [ ! -x "$build/bin/host" ] || [ -z "${KORVA_BENCH_SEM_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --target host simulador impressora-virtual >/dev/null
fi

# shellcheck source=../scripts/lib/pgcluster.sh
. scripts/lib/pgcluster.sh
trabalho=$(mktemp -d "${TMPDIR:-/tmp}/korva-falhas.XXXXXX")
chmod 711 "$trabalho"
encerrar() {
    pg_cluster_stop
    if [ -n "${KORVA_BENCH_MANTER:-}" ]; then echo "logs: $trabalho"; else rm -rf "$trabalho"; fi
}
trap encerrar EXIT
pg_cluster_start falhas "$root"
createdb korva
plantdb/apply --demo korva >/dev/null
psql -X -q -v ON_ERROR_STOP=1 -d korva <<'SQL'
UPDATE korva_pcp.pre_etiqueta SET amostra = 'N';
UPDATE korva_pcp.item_tabela_pcp SET quantidade_produzir = 1e9;
UPDATE korva_pcp.linha_producao SET timeout_pesagem = 400;
SQL

# Sanitizer builds: leaks at the end of a run are not what this measures.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:intercept_tls_get_addr=0}
# The statements of the bench itself run as the cluster's superuser.
export KORVA_BENCH_ADMIN=$PGUSER
export ClientName=ESTACAO01 PGUSER=operador PGDATABASE=korva QT_QPA_PLATFORM=offscreen
# Each printed label is kept in the data folder: the run's own, not the user's.
export XDG_DATA_HOME=$trabalho/dados
export KORVA_PAUSA_ETIQUETA_MS=${KORVA_PAUSA_ETIQUETA_MS:-50} KORVA_ECO_CONSOLE=1
python3 bench/falhas.py "$build/bin" "$trabalho" "$rodadas"
