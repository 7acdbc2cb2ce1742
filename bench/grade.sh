#!/usr/bin/env bash
# The station grid's cost on a full day: the demo plant's Torfresma line with RECORDS records of
# today (good boxes and failures mixed), then
#  1. the station's own window (bench-grade): its full reload, and its refresh after one more
#     record, REFRESHES times;
#  2. the real host running the line for BOXES boxes fed by the simulator, the window thread's
#     latency probed (KORVA_BLOQUEIO_JANELA): how long it went without serving its events.
#
#   bench/grade.sh [RECORDS] [REFRESHES] [BOXES]     # defaults: 20000, 200, 300
#
# The Torfresma line takes about a second per box here, so 300 boxes run for five minutes.
#
# KORVA_BENCH_BUILD names the build folder (default build/release, RelWithDebInfo). The server, the
# printer and the line's port are the run's own, so that it may run beside other tests.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
registros=${1:-20000}
vezes=${2:-200}
caixas=${3:-300}
build=${KORVA_BENCH_BUILD:-build/release}

if [ ! -x "$build/bin/host" ] || [ ! -x "$build/bin/bench-grade" ] || [ -z "${KORVA_BENCH_SEM_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --target host simulador impressora-virtual bench-grade >/dev/null
fi

# shellcheck source=../scripts/lib/pgcluster.sh
. scripts/lib/pgcluster.sh
trabalho=$(mktemp -d "${TMPDIR:-/tmp}/korva-bench-grade.XXXXXX")
chmod 711 "$trabalho"
pids=()
parar() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    pids=()
}
encerrar() {
    parar
    pg_cluster_stop
    # A cluster of this run alone: nothing else uses its folder.
    [ -n "${PG_CLUSTER_DIR:-}" ] && rm -rf "$PG_CLUSTER_DIR"
    # KORVA_BENCH_MANTER=1 keeps the logs of the run.
    if [ -n "${KORVA_BENCH_MANTER:-}" ]; then echo "logs: $trabalho"; else rm -rf "$trabalho"; fi
}
trap encerrar EXIT
pg_cluster_start "bench-grade-$$" "$root"
createdb korva
plantdb/apply --demo korva >/dev/null

read -r porta_linha porta_impressora < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')

# One record of line 3 at a given time, numbered n: of every 40, 36 good boxes (pre-label, box,
# product, weights), two frames without a pre-label read, a box already used and a line that was
# not active (a record without a pre-label).
psql -X -q -v ON_ERROR_STOP=1 -d korva -v n="$caixas" -v linha="$porta_linha" -v impressora="127.0.0.1:$porta_impressora" \
    -v leitor="$trabalho/leitor" -v balanca="$trabalho/balanca" <<'SQL'
CREATE SCHEMA bench_grade;
CREATE FUNCTION bench_grade.registro(n bigint, quando timestamp) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    k int := n % 40;
    pre numeric := 1039000000 + n;
    lote numeric;
    produto numeric;
BEGIN
    IF k < 36 THEN
        SELECT p.sequencial_produto INTO produto FROM korva_pcp.pre_etiqueta p
         WHERE p.id_pre_etiqueta = 1030000001 + n % 1190;
        INSERT INTO korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, data_criacao, amostra)
        VALUES (pre, 3, produto, quando - interval '1 day', 'N');
        lote := nextval('korva_pcp.sq_lote_entrada');
        INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, data_producao,
                data_etiqueta, peso, quantidade, tara_total, id_tabela_pcp, id_linha_producao, producao,
                usuario_criacao, nome_terminal)
        VALUES (lote, nextval('korva_pcp.sq_numero_caixa')::text, produto, quando::date, quando,
                19 + (n * 7919 % 2000) / 1000.0, 1 + n % 4, 0.6, 300001, 3, 1, 'OPERADOR', 'ESTACAO01');
        INSERT INTO korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta,
                id_lote_entrada, data_producao, data_criacao, usuario_criacao, string_plc, mensagem_erro, id_tabela_pcp)
        VALUES (nextval('korva_pcp.sq_producao_automatica'), 3, pre, lote, quando::date, quando, 'OPERADOR',
                '0 000101010' || pre || 'R1012%20000g', 'Gerado Lote Entrada', 300001);
    ELSE
        INSERT INTO korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta,
                data_producao, data_criacao, usuario_criacao, string_plc, mensagem_erro)
        VALUES (nextval('korva_pcp.sq_producao_automatica'), 3,
                CASE k WHEN 38 THEN pre - 3 WHEN 39 THEN NULL ELSE 0 END, quando::date, quando, 'OPERADOR',
                CASE k WHEN 38 THEN '0 000101010' || (pre - 3) || 'R1012%20000g' ELSE '0 R1012%20000g' END,
                CASE k WHEN 38 THEN 'ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)'
                       WHEN 39 THEN 'ERROR_0014: Linha de produção não está ativa ou não pertence a linha automática'
                       ELSE 'ERROR_0001: Não leitura de pré-etiqueta na balança' END);
    END IF;
END $$;

-- The line's own port and printer; pre-labels and planned quantity for every box of the run.
UPDATE korva_pcp.linha_producao SET port_automatizacao = :linha WHERE id_linha_producao = 3;
UPDATE korva_pcp.parametro_balanca SET porta_impressora_1 = :'impressora', porta_leitor = :'leitor', porta = :'balanca';
UPDATE korva_pcp.parametro_balanca_item SET porta = :'balanca' WHERE comunicacao = 'S';
INSERT INTO korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, data_criacao, amostra)
SELECT 1030000000 + n, 3, 101, korva.sysdate(), 'N' FROM generate_series(1201, :n + 10) n;
UPDATE korva_pcp.pre_etiqueta SET amostra = 'N';
UPDATE korva_pcp.item_tabela_pcp SET quantidade_produzir = 1e9;
SQL

inicio=$(date +%s.%N)
# The day so far, evenly spread from its start to a minute ago.
psql -X -q -v ON_ERROR_STOP=1 -d korva -v r="$registros" <<'SQL' >/dev/null
SELECT bench_grade.registro(n, date_trunc('day', korva.sysdate())
         + (korva.sysdate() - interval '1 minute' - date_trunc('day', korva.sysdate())) * n / :r)
  FROM generate_series(1, :r) n;
VACUUM ANALYZE;
SQL
carga=$(python3 -c "import time; print(f'{time.time() - $inicio:.1f}')")

export ClientName=ESTACAO01 PGUSER=operador PGDATABASE=korva QT_QPA_PLATFORM=offscreen
# Each printed label is kept in the data folder: the run's own, not the user's.
export XDG_DATA_HOME=$trabalho/dados
echo "bench/grade.sh: $registros registros do dia na linha 3 (carregados em ${carga} s), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) núcleos"

# 1. The window's grid, refresh by refresh; each record is written by another connection.
"$build/bin/bench-grade" --db "dbname=korva" --escritor "dbname=korva user=postgres" \
    --registro 'select bench_grade.registro($1::bigint, korva.sysdate())' --linha 3 --vezes "$vezes" \
    --completas 5 --primeiro 100000 >"$trabalho/grade.csv" 2>"$trabalho/grade.log" ||
    { cat "$trabalho/grade.log" >&2; exit 1; }

# 2. The line running: the Torfresma peer sends its next frame once it has the reply.
mkdir -p "$trabalho/etiquetas"
"$build/bin/impressora-virtual" --pasta "$trabalho/etiquetas" --porta-tcp "$porta_impressora" --sem-imagens \
    >"$trabalho/impressora.log" 2>&1 &
pids+=($!)
gramas() { awk -v n="$1" 'BEGIN { srand(n); printf "%05d", 20000 * (1 + (rand() * 2 - 1) * 0.05) }'; }
: >"$trabalho/torfresma"
for n in $(seq 1 "$caixas"); do
    echo "0 000101010$((1030000000 + n))R1012%$(gramas "$n")g" >>"$trabalho/torfresma"
done
"$build/bin/simulador" torfresma --host 127.0.0.1 --porta-tcp "$porta_linha" --espera-ms 60000 \
    --roteiro "$trabalho/torfresma" >"$trabalho/torfresma.log" 2>&1 &
pids+=($!)
tempos=$trabalho/caixas.csv
KORVA_BLOQUEIO_JANELA=$trabalho/bloqueio.txt KORVA_TEMPOS_CAIXA=$tempos KORVA_INICIO_AUTOMATICO=3 \
    "$build/bin/host" --db "dbname=korva" --language 1 --company 1 --non-modal >"$trabalho/host.log" 2>&1 &
host=$!
pids+=($host)
# The machine's load beside the run: a window thread that is not scheduled is late as well.
read -r carga_inicio _ </proc/loadavg
faltou=0
limite=$((caixas * 2 + 120))
comeco=$SECONDS
until [ -f "$tempos" ] && [ "$(wc -l <"$tempos")" -ge "$caixas" ]; do
    if [ $((SECONDS - comeco)) -gt "$limite" ] || ! kill -0 "$host" 2>/dev/null; then
        echo "linha 3: $(wc -l <"$tempos" 2>/dev/null || echo 0) de $caixas caixas" >&2
        faltou=1
        break
    fi
    sleep 0.5
done
read -r carga_fim _ </proc/loadavg
# The host ends its station on SIGTERM: the probe writes its last samples then.
parar

python3 bench/grade_resumo.py "$trabalho/grade.csv" "$trabalho/bloqueio.txt" "$tempos"
echo "   carga média do sistema (1 min): $carga_inicio ao começar a linha, $carga_fim ao terminar"
exit "$faltou"
