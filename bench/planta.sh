#!/usr/bin/env bash
# A plant of Torfresma stations against one database server: copies of the demo's Torfresma line,
# each with its own workstation, listener port, printer, orders and pre-labels, each run by its own
# host and fed at full pace by its own Torfresma peer (next frame once the reply arrives). At the
# end it checks that no box was lost, no box number or lot was given twice and no station took an
# order of another one, and prints the stations' own work per box (KORVA_TEMPOS_CAIXA).
#
#   bench/planta.sh [STATIONS] [BOXES]      # defaults: 32 stations, 300 boxes each
#   bench/planta.sh --memoria [BOXES]       # one station, 10000 boxes: its resident size
#
# KORVA_BENCH_BUILD names the build folder (default build/release, RelWithDebInfo). Ports are
# chosen free at run time; the label pause is 0 ms.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
memoria=
if [ "${1:-}" = --memoria ]; then
    memoria=1
    estacoes=1
    caixas=${2:-10000}
else
    estacoes=${1:-32}
    caixas=${2:-300}
fi
build=${KORVA_BENCH_BUILD:-build/release}
# Line ids 10 + k keep the demo's pre-label numbering (10<line><7 digits>) within 10 digits.
if [ "$estacoes" -lt 1 ] || [ "$estacoes" -gt 89 ] || [ "$caixas" -lt 1 ] || [ "$caixas" -gt 9999999 ]; then
    echo "uso: bench/planta.sh [1-89 ESTAÇÕES] [CAIXAS] | --memoria [CAIXAS]" >&2
    exit 2
fi

if [ ! -x "$build/bin/host" ] || [ -z "${KORVA_BENCH_SEM_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_BUILD_TESTS=OFF >/dev/null
    # Niced and two jobs: the bench shares the machine with other builds.
    nice -n 10 cmake --build "$build" -j2 --target host simulador impressora-virtual >/dev/null
fi

# shellcheck source=../scripts/lib/pgcluster.sh
. scripts/lib/pgcluster.sh
trabalho=$(mktemp -d "${TMPDIR:-/tmp}/korva-planta.XXXXXX")
chmod 711 "$trabalho"
pids=()
impressoras=()
parar() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    pids=()
}
encerrar() {
    parar
    for p in "${impressoras[@]}"; do kill "$p" 2>/dev/null || true; done
    pg_cluster_stop
    # A cluster of its own per run: this bench may run beside another one or beside the tests.
    [ -n "${PG_CLUSTER_DIR:-}" ] && rm -rf "$PG_CLUSTER_DIR"
    # KORVA_BENCH_MANTER=1 keeps the logs of the run.
    if [ -n "${KORVA_BENCH_MANTER:-}" ]; then echo "logs: $trabalho"; else rm -rf "$trabalho"; fi
}
trap encerrar EXIT
pg_cluster_start "planta-$$" "$root"
createdb korva
plantdb/apply --demo korva >/dev/null

# A free port on 127.0.0.1 in $porta, none of them twice in the run: below the kernel's ephemeral
# ports and the private clusters' ports (20000 and up), which may be taken at any moment.
usadas=" "
porta_livre() {
    local tentativas=0
    while :; do
        porta=$((10000 + RANDOM % 10000))
        if [[ $usadas != *" $porta "* ]] && ! (exec 3<>"/dev/tcp/127.0.0.1/$porta") 2>/dev/null; then
            usadas+="$porta "
            return 0
        fi
        tentativas=$((tentativas + 1))
        [ $tentativas -lt 200 ] || { echo "sem porta livre" >&2; return 1; }
    done
}

# One virtual printer per station, on a port it chooses itself.
sim=$build/bin/simulador
: >"$trabalho/estacoes.csv"
for k in $(seq 1 "$estacoes"); do
    linha=$((10 + k))
    mkdir -p "$trabalho/etiquetas-$linha"
    "$build/bin/impressora-virtual" --pasta "$trabalho/etiquetas-$linha" --porta-tcp 0 --sem-imagens \
        >"$trabalho/impressora-$linha.log" 2>&1 &
    impressoras+=($!)
done
for k in $(seq 1 "$estacoes"); do
    linha=$((10 + k))
    impressora=
    for _ in $(seq 200); do
        impressora=$(awk -F: '/^ESCUTANDO/ { print $NF; exit }' "$trabalho/impressora-$linha.log")
        [ -n "$impressora" ] && break
        sleep 0.05
    done
    [ -n "$impressora" ] || { echo "impressora da linha $linha não escutou" >&2; exit 1; }
    porta_livre
    echo "$linha;PLANTA$linha;$porta;$impressora" >>"$trabalho/estacoes.csv"
done

# The bench's own tables and audit stay in a schema of their own, outside the plant's.
psql -X -q -v ON_ERROR_STOP=1 -d korva <<'SQL'
CREATE SCHEMA bench;
CREATE TABLE bench.estacao (linha numeric PRIMARY KEY, estacao text NOT NULL, porta integer, impressora integer);
-- Every key-list row as it is written and every box with the connection that wrote it.
CREATE TABLE bench.lista_chaves (conexao text, chave integer, numero numeric);
CREATE TABLE bench.caixa_conexao (conexao text, id_lote_entrada numeric, id_linha_producao numeric);
CREATE FUNCTION bench.auditar_lista() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    INSERT INTO bench.lista_chaves VALUES (NEW.sessao, NEW.chave, NEW.numero);
    RETURN NULL;
END
$$;
CREATE FUNCTION bench.auditar_caixa() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    INSERT INTO bench.caixa_conexao VALUES (korva.chave_sessao(), NEW.id_lote_entrada, NEW.id_linha_producao);
    RETURN NULL;
END
$$;
CREATE TRIGGER bench_auditar AFTER INSERT ON korva.clausula_in_linhas
    FOR EACH ROW EXECUTE FUNCTION bench.auditar_lista();
CREATE TRIGGER bench_auditar AFTER INSERT ON korva_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION bench.auditar_caixa();
SQL
psql -X -q -v ON_ERROR_STOP=1 -d korva -c "\\copy bench.estacao FROM '$trabalho/estacoes.csv' WITH (FORMAT csv, DELIMITER ';')"

# Each station's line is a copy of line 3 (Torfresma) with its own id, listener port, orders (as the
# demo numbers them: line × 100000 + day), order items, shift history, pre-labels (none a sample)
# and workstation, whose printer is the station's own. Its scale is a path nobody serves, as for
# the Torfresma line of bench/caixa.sh.
psql -X -q -v ON_ERROR_STOP=1 -d korva -v n="$caixas" -v trabalho="$trabalho" <<'SQL'
INSERT INTO korva_pcp.linha_producao
SELECT (jsonb_populate_record(NULL::korva_pcp.linha_producao, to_jsonb(l) || jsonb_build_object(
        'id_linha_producao', e.linha, 'port_automatizacao', e.porta,
        'descricao', 'Linha ' || e.linha || ' - Esteira Torfresma (planta)'))).*
  FROM korva_pcp.linha_producao l, bench.estacao e
 WHERE l.id_linha_producao = 3;
INSERT INTO korva_pcp.linha_producao_processo
SELECT (jsonb_populate_record(NULL::korva_pcp.linha_producao_processo, to_jsonb(p) || jsonb_build_object(
        'id_linha_producao_processo', 1000 + e.linha, 'id_linha_producao', e.linha))).*
  FROM korva_pcp.linha_producao_processo p, bench.estacao e
 WHERE p.id_linha_producao = 3;
INSERT INTO korva_pcp.usuario_linha_producao (usuario, id_linha_producao)
SELECT 'OPERADOR', e.linha FROM bench.estacao e;
INSERT INTO korva_pcp.tabela_pcp
SELECT (jsonb_populate_record(NULL::korva_pcp.tabela_pcp, to_jsonb(t) || jsonb_build_object(
        'id_tabela_pcp', t.id_tabela_pcp - 300000 + e.linha * 100000, 'id_linha_producao', e.linha,
        'descricao', replace(t.descricao, 'Linha 03', 'Linha ' || e.linha)))).*
  FROM korva_pcp.tabela_pcp t, bench.estacao e
 WHERE t.id_linha_producao = 3;
INSERT INTO korva_pcp.item_tabela_pcp
SELECT (jsonb_populate_record(NULL::korva_pcp.item_tabela_pcp, to_jsonb(i) || jsonb_build_object(
        'id_item_tabela_pcp', i.id_item_tabela_pcp + (e.linha * 100000 - 300000) * 10,
        'id_tabela_pcp', i.id_tabela_pcp - 300000 + e.linha * 100000))).*
  FROM korva_pcp.item_tabela_pcp i
  JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = i.id_tabela_pcp, bench.estacao e
 WHERE t.id_linha_producao = 3;
INSERT INTO korva_pcp.historico_horas_tabela_pcp
SELECT (jsonb_populate_record(NULL::korva_pcp.historico_horas_tabela_pcp, to_jsonb(h) || jsonb_build_object(
        'id_historico_horas_tabela_pcp', m.maximo + row_number() OVER (),
        'id_tabela_pcp', h.id_tabela_pcp - 300000 + e.linha * 100000))).*
  FROM korva_pcp.historico_horas_tabela_pcp h
  JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = h.id_tabela_pcp,
       bench.estacao e, (SELECT max(id_historico_horas_tabela_pcp) AS maximo FROM korva_pcp.historico_horas_tabela_pcp) m
 WHERE t.id_linha_producao = 3;
UPDATE korva_pcp.item_tabela_pcp SET quantidade_produzir = 1e9;
INSERT INTO korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, data_criacao, amostra)
SELECT 1000000000 + e.linha * 10000000 + n, e.linha, 100, korva.sysdate(), 'N'
  FROM bench.estacao e, generate_series(1, :n) n;
INSERT INTO korva_pcp.parametro_balanca
SELECT (jsonb_populate_record(NULL::korva_pcp.parametro_balanca, to_jsonb(p) || jsonb_build_object(
        'id_parametro_balanca', 1000 + e.linha, 'estacao', e.estacao,
        'porta_impressora_1', '127.0.0.1:' || e.impressora,
        'porta', :'trabalho' || '/balanca', 'porta_leitor', :'trabalho' || '/leitor'))).*
  FROM korva_pcp.parametro_balanca p, bench.estacao e
 WHERE p.id_parametro_balanca = 11;
INSERT INTO korva_pcp.parametro_balanca_item
SELECT (jsonb_populate_record(NULL::korva_pcp.parametro_balanca_item, to_jsonb(i) || jsonb_build_object(
        'id_parametro_balanca_item', 10000 + e.linha, 'id_parametro_balanca', 1000 + e.linha,
        'porta', :'trabalho' || '/balanca'))).*
  FROM korva_pcp.parametro_balanca_item i, bench.estacao e
 WHERE i.id_parametro_balanca_item = 101;
SQL

# One trivial statement's round trip on the same server, for the floor of bench/caixa_resumo.py.
echo "select 1;" >"$trabalho/select1.sql"
ida_volta=$(pgbench -n -c 1 -t 5000 -f "$trabalho/select1.sql" korva 2>/dev/null |
    awk -F'= ' '/latency average/ { sub(/ ms/, "", $2); print $2 }')

# Each peer's frames: product 101010, the line's own pre-labels, a weight about 20 kg.
while IFS=';' read -r linha _ _ _; do
    awk -v linha="$linha" -v n="$caixas" 'BEGIN {
        for (i = 1; i <= n; i++) {
            srand(i)
            printf "0 000101010%dR1012%%%05dg\n", 1000000000 + linha * 10000000 + i, 20000 * (1 + (rand() * 2 - 1) * 0.05)
        }
    }' >"$trabalho/roteiro-$linha"
done <"$trabalho/estacoes.csv"

export PGUSER=operador PGDATABASE=korva QT_QPA_PLATFORM=offscreen KORVA_PAUSA_ETIQUETA_MS=0 KORVA_ECO_CONSOLE=1
# Each printed label is kept in the data folder: the run's own, not the user's.
export XDG_DATA_HOME=$trabalho/dados
inicio=$SECONDS
declare -A host_da_linha
simuladores=()
while IFS=';' read -r linha estacao porta _; do
    ClientName=$estacao KORVA_TEMPOS_CAIXA="$trabalho/tempos-$linha.csv" KORVA_INICIO_AUTOMATICO=$linha \
        "$build/bin/host" --db "dbname=korva" --language 1 --company 1 --non-modal >"$trabalho/host-$linha.log" 2>&1 &
    pids+=($!)
    host_da_linha[$linha]=$!
    # The peer waits for the station to listen; a reply may take long while every station starts.
    "$sim" torfresma --host 127.0.0.1 --porta-tcp "$porta" --espera-ms 300000 --resposta-ms 120000 \
        --roteiro "$trabalho/roteiro-$linha" >"$trabalho/simulador-$linha.log" 2>&1 &
    pids+=($!)
    simuladores+=($!)
done <"$trabalho/estacoes.csv"

linhas_de() { if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi; }
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# The memory run reads the host's resident size once the first 500 boxes are done (half the run
# when it is shorter) and after the last box.
if [ -n "$memoria" ]; then
    linha=11
    marca=$((caixas < 1000 ? (caixas + 1) / 2 : 500))
    until [ "$(linhas_de "$trabalho/tempos-$linha.csv")" -ge "$marca" ]; do
        if ! kill -0 "${host_da_linha[$linha]}" 2>/dev/null || [ $((SECONDS - inicio)) -gt $((caixas + 300)) ]; then
            echo "a estação parou antes de $marca caixas" >&2
            break
        fi
        sleep 0.2
    done
    rss_inicio=$(rss "${host_da_linha[$linha]}")
    caixas_inicio=$(linhas_de "$trabalho/tempos-$linha.csv")
fi

# The peers end after their last reply (or its bound); the stations' lines follow the replies.
for p in "${simuladores[@]}"; do wait "$p" || true; done
for _ in $(seq 100); do
    completas=1
    while IFS=';' read -r linha _ _ _; do
        [ "$(linhas_de "$trabalho/tempos-$linha.csv")" -ge "$caixas" ] || completas=
    done <"$trabalho/estacoes.csv"
    [ -n "$completas" ] && break
    sleep 0.1
done
duracao=$((SECONDS - inicio))
if [ -n "$memoria" ]; then
    rss_fim=$(rss "${host_da_linha[11]}")
    caixas_fim=$(linhas_de "$trabalho/tempos-11.csv")
fi
caidas=0
tiques=0
while IFS=';' read -r linha _ _ _; do
    p=${host_da_linha[$linha]}
    if kill -0 "$p" 2>/dev/null; then
        # The host's CPU time so far (user and system, in clock ticks).
        tiques=$((tiques + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$p/stat")))
    else
        echo "linha $linha: o host terminou antes do fim" >&2
        caidas=$((caidas + 1))
    fi
done <"$trabalho/estacoes.csv"
parar
for p in "${impressoras[@]}"; do kill "$p" 2>/dev/null || true; done
for p in "${impressoras[@]}"; do wait "$p" 2>/dev/null || true; done
impressoras=()

# What each peer saw and each printer received, next to what the database holds.
: >"$trabalho/pares.csv"
while IFS=';' read -r linha _ _ _; do
    log=$trabalho/simulador-$linha.log
    echo "$linha;$(grep -c '^ENVIADO' "$log" || true);$(grep -c '^RESPOSTA 200' "$log" || true);$(grep -c '^RESPOSTA 400' "$log" || true);$(grep -c '^SEM RESPOSTA' "$log" || true);$(find "$trabalho/etiquetas-$linha" -name 'etiqueta-*.zpl' | wc -l);$(linhas_de "$trabalho/tempos-$linha.csv")" \
        >>"$trabalho/pares.csv"
done <"$trabalho/estacoes.csv"
export PGUSER=postgres
psql -X -q -v ON_ERROR_STOP=1 -d korva -c "CREATE TABLE bench.par (linha numeric, enviadas integer, respostas_ok integer, respostas_erro integer, sem_resposta integer, etiquetas integer, tempos integer)"
psql -X -q -v ON_ERROR_STOP=1 -d korva -c "\\copy bench.par FROM '$trabalho/pares.csv' WITH (FORMAT csv, DELIMITER ';')"

echo "bench/planta.sh: $estacoes estações Torfresma × $caixas caixas, pausa da etiqueta 0 ms, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) núcleos, ${duracao} s"
psql -X -q -v ON_ERROR_STOP=1 -d korva <<'SQL'
CREATE VIEW bench.resumo AS
SELECT e.linha, e.estacao, p.enviadas, p.respostas_ok + p.respostas_erro AS respondidas,
       p.respostas_ok AS ok, p.respostas_erro AS erro, p.sem_resposta,
       (SELECT count(*) FROM korva_pcp.lote_entrada l WHERE l.id_linha_producao = e.linha) AS registradas,
       (SELECT count(*) FROM korva_pcp.producao_automatica pa
         WHERE pa.id_linha_producao = e.linha AND pa.id_lote_entrada IS NULL) AS falhas,
       p.etiquetas, p.tempos,
       -- Boxes on an order, item or workstation of another line.
       (SELECT count(*) FROM korva_pcp.lote_entrada l
          LEFT JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = l.id_tabela_pcp
          LEFT JOIN korva_pcp.item_tabela_pcp i ON i.id_item_tabela_pcp = l.id_item_tabela_pcp
         WHERE l.id_linha_producao = e.linha
           AND (t.id_linha_producao IS DISTINCT FROM e.linha OR i.id_tabela_pcp IS DISTINCT FROM l.id_tabela_pcp
                OR l.nome_terminal IS DISTINCT FROM e.estacao)) AS alheias,
       (SELECT count(*) FROM korva_pcp.producao_automatica pa
          JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = pa.id_tabela_pcp
         WHERE pa.id_linha_producao = e.linha AND t.id_linha_producao <> e.linha) AS registros_alheios
  FROM bench.estacao e JOIN bench.par p ON p.linha = e.linha;
\pset footer off
SELECT linha, estacao, enviadas, respondidas, ok, erro, sem_resposta, registradas, falhas, etiquetas, alheias,
       registros_alheios FROM bench.resumo ORDER BY linha;
SQL
# The checks: every frame answered and every good box recorded and labelled once.
read -r perdidas <<<"$(psql -X -At -d korva -c "
SELECT count(*) FROM bench.resumo
 WHERE enviadas <> respondidas OR sem_resposta > 0 OR ok <> registradas OR erro <> falhas OR etiquetas <> registradas
    OR alheias > 0 OR registros_alheios > 0")"
read -r numeros_duplicados lotes_duplicados lotes_repetidos <<<"$(psql -X -At -F' ' -d korva -c "
SELECT (SELECT count(*) FROM (SELECT numero_caixa FROM korva_pcp.lote_entrada
                               GROUP BY numero_caixa HAVING count(*) > 1) d),
       (SELECT count(*) FROM (SELECT id_lote_entrada FROM bench.caixa_conexao
                               GROUP BY id_lote_entrada HAVING count(*) > 1) d),
       (SELECT count(*) FROM (SELECT id_lote_entrada FROM korva_pcp.producao_automatica
                               WHERE id_lote_entrada IS NOT NULL GROUP BY id_lote_entrada HAVING count(*) > 1) d)")"
# Each connection's key lists hold only orders of the line whose boxes that connection recorded.
read -r conexoes conexoes_mistas listas_alheias listas <<<"$(psql -X -At -F' ' -d korva -c "
WITH caixas AS (SELECT conexao, min(id_linha_producao) AS linha, count(DISTINCT id_linha_producao) AS linhas
                  FROM bench.caixa_conexao GROUP BY conexao),
     listas AS (SELECT a.conexao, t.id_linha_producao
                  FROM bench.lista_chaves a JOIN korva_pcp.tabela_pcp t ON t.id_tabela_pcp = a.numero
                 WHERE a.chave = 9)
SELECT (SELECT count(*) FROM caixas), (SELECT count(*) FROM caixas WHERE linhas > 1),
       (SELECT count(*) FROM listas l JOIN caixas c USING (conexao) WHERE l.id_linha_producao <> c.linha),
       (SELECT count(*) FROM listas)")"
# The plant's pace between its first and its last box, as the server's clock recorded them.
psql -X -At -d korva -c "
SELECT 'caixas por segundo na planta: ' || round(count(*) / greatest(extract(epoch FROM max(data_criacao) - min(data_criacao)), 1), 1)
       || ' (' || count(*) || ' caixas boas em ' || extract(epoch FROM max(data_criacao) - min(data_criacao))::integer || ' s)'
  FROM korva_pcp.producao_automatica WHERE id_linha_producao > 10 AND id_lote_entrada IS NOT NULL"
echo "CPU dos hosts por caixa: $(awk -v t="$tiques" -v hz="$(getconf CLK_TCK)" -v n="$((estacoes * caixas))" 'BEGIN { printf "%.2f ms", t * 1000 / hz / n }') (início incluído)"
echo "estações com caixas perdidas, a mais ou alheias: $perdidas; hosts que terminaram antes do fim: $caidas"
echo "números de caixa repetidos: $numeros_duplicados; lotes repetidos: $lotes_duplicados; lotes em dois registros: $lotes_repetidos"
echo "conexões com caixas: $conexoes (com caixas de mais de uma linha: $conexoes_mistas); linhas das listas de chaves: $listas, de ordens de outra linha: $listas_alheias"

# Each station's boxes apart, so that each one's first boxes are told from the rest.
arquivos=$(ls "$trabalho"/tempos-*.csv 2>/dev/null | paste -sd, -)
python3 bench/caixa_resumo.py "$ida_volta" "" "Torfresma × $estacoes=$arquivos"
if [ -n "$memoria" ]; then
    echo "memória residente do host (VmRSS): $rss_inicio kB após $caixas_inicio caixas, $rss_fim kB após $caixas_fim caixas, diferença $((rss_fim - rss_inicio)) kB"
fi
falhou=0
if [ "$perdidas" != 0 ] || [ "$caidas" != 0 ] || [ "$numeros_duplicados" != 0 ] || [ "$lotes_duplicados" != 0 ] ||
    [ "$lotes_repetidos" != 0 ] || [ "$conexoes_mistas" != 0 ] || [ "$listas_alheias" != 0 ] || [ "$conexoes" != "$estacoes" ]; then
    falhou=1
fi
# A failed check fails the run (CI runs a few boxes only to show the bench still works).
exit "$falhou"
