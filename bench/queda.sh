#!/usr/bin/env bash
# Power cuts at random moments: a Torfresma station of the demo plant at full pace (label pause
# 0 ms) is killed with SIGKILL at a random moment, started again, and its peer sends again the box
# it had in flight, as a conveyor that wants every box answered does. Afterwards every box is
# looked for: an entry lot without its record, a registered box whose label never printed and
# that is not shown as failed, a box never answered, a pre-label or box number given twice.
#
#   bench/queda.sh [KILLS] [SEED]      # default 30 kills; the seed makes a run repeatable
#
# KORVA_BENCH_BUILD names the build folder (default build/release); KORVA_BENCH_SEM_BUILD=1 uses
# it as it is. KORVA_BENCH_MANTER=1 keeps the logs and labels.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mortes=${1:-30}
semente=${2:-$RANDOM}
build=${KORVA_BENCH_BUILD:-build/release}

if [ ! -x "$build/bin/host" ] || [ -z "${KORVA_BENCH_SEM_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --target host impressora-virtual >/dev/null
fi

# shellcheck source=../scripts/lib/pgcluster.sh
. scripts/lib/pgcluster.sh
trabalho=$(mktemp -d "${TMPDIR:-/tmp}/korva-queda.XXXXXX")
chmod 711 "$trabalho"
encerrar() {
    pg_cluster_stop
    if [ -n "${KORVA_BENCH_MANTER:-}" ]; then echo "logs: $trabalho"; else rm -rf "$trabalho"; fi
}
trap encerrar EXIT
pg_cluster_start queda "$root"
createdb korva
plantdb/apply --demo korva >/dev/null
psql -X -q -v ON_ERROR_STOP=1 -d korva <<'SQL'
UPDATE korva_pcp.pre_etiqueta SET amostra = 'N';
UPDATE korva_pcp.item_tabela_pcp SET quantidade_produzir = 1e9;
-- Pre-labels enough for a run at full pace.
INSERT INTO korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, data_criacao, amostra)
SELECT 1030000000 + n, 3, 101, korva.sysdate(), 'N' FROM generate_series(1201, 20000) n;
SQL

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:intercept_tls_get_addr=0}
export KORVA_BENCH_ADMIN=$PGUSER
export ClientName=ESTACAO01 PGUSER=operador PGDATABASE=korva QT_QPA_PLATFORM=offscreen
export XDG_DATA_HOME=$trabalho/dados
export KORVA_PAUSA_ETIQUETA_MS=0 KORVA_ECO_CONSOLE=1
python3 bench/queda.py "$build/bin" "$trabalho" "$mortes" "$semente"
