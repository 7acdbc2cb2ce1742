#!/usr/bin/env bash
# A long run of random boxes through one real station per line kind (Torfresma, Aplipack, serial
# reader and scale) on the demo plant: good boxes, boxes failing each check, garbage, split and
# merged messages. Afterwards every box sent is looked for in the database (one record each, no
# pre-label registered twice, no box number or lot twice), the host must still be running, and
# its resident size is read after the first 500 boxes and at the end.
#
#   bench/soak.sh [BOXES]      # default 10000 boxes per line kind
#
# KORVA_BENCH_BUILD names the build folder (default build/release); KORVA_BENCH_SEM_BUILD=1 uses
# it as it is. KORVA_SOAK_LINHAS chooses the lines (default "torfresma aplipack serial"),
# KORVA_SOAK_SEMENTE the random seed. KORVA_BENCH_MANTER=1 keeps the logs and the ledger.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
caixas=${1:-10000}
build=${KORVA_BENCH_BUILD:-build/release}

if [ ! -x "$build/bin/host" ] || [ -z "${KORVA_BENCH_SEM_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --target host simulador impressora-virtual >/dev/null
fi

# shellcheck source=../scripts/lib/pgcluster.sh
. scripts/lib/pgcluster.sh
trabalho=$(mktemp -d "${TMPDIR:-/tmp}/korva-soak.XXXXXX")
chmod 711 "$trabalho"
encerrar() {
    pg_cluster_stop
    rm -rf "${PG_CLUSTER_DIR:-/nonexistent}"
    if [ -n "${KORVA_BENCH_MANTER:-}" ]; then echo "logs: $trabalho"; else rm -rf "$trabalho"; fi
}
trap encerrar EXIT
pg_cluster_start "soak-$$" "$root"
createdb korva
plantdb/apply --demo korva >/dev/null

# Pre-labels for every box from 1201 on (the demo's 1191-1200 stay samples not collected), the
# Aplipack line's samples and a few pre-labels of the inactive line 5 in its 7-digit range, and
# planned quantities that no run reaches.
psql -X -q -v ON_ERROR_STOP=1 -d korva -v n="$((caixas * 2 + 200))" <<'SQL'
INSERT INTO korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, data_criacao, amostra)
SELECT CASE WHEN l.fornecedor_esteira_automat = 'Aplipack' THEN 2000000 + n
            ELSE 1000000000 + l.id_linha_producao * 10000000 + n END,
       l.id_linha_producao, 101, korva.sysdate(), 'N'
  FROM korva_pcp.linha_producao l, generate_series(1201, 1200 + :n) n
 WHERE l.id_linha_producao IN (1, 2, 3);
INSERT INTO korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, data_criacao, amostra)
SELECT 2600000 + n, 5, 101, korva.sysdate(), 'N' FROM generate_series(1, 200) n;
UPDATE korva_pcp.item_tabela_pcp SET quantidade_produzir = 1e9;
SQL

# Sanitizer builds: leaks at the end of a run are not what this measures.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:intercept_tls_get_addr=0}
export KORVA_BENCH_ADMIN=$PGUSER
export ClientName=ESTACAO01 PGUSER=operador PGDATABASE=korva QT_QPA_PLATFORM=offscreen
# Each printed label is kept in the data folder: the run's own, not the user's.
export XDG_DATA_HOME=$trabalho/dados
export KORVA_PAUSA_ETIQUETA_MS=${KORVA_PAUSA_ETIQUETA_MS:-0} KORVA_ECO_CONSOLE=1
echo "bench/soak.sh: $caixas caixas por linha, pausa da etiqueta ${KORVA_PAUSA_ETIQUETA_MS} ms, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) núcleos"
python3 bench/soak.py "$build/bin" "$trabalho" "$caixas" ${KORVA_SOAK_LINHAS:-torfresma aplipack serial}
