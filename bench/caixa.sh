#!/usr/bin/env bash
# The station's own work per box on the demo plant, line kind by line kind, at the pace each line
# allows: a Torfresma peer that sends its next frame as soon as it has the reply, an Aplipack
# server and a serial reader and scale paced just above the station's cycle. Each station writes
# one line per box (KORVA_TEMPOS_CAIXA) and the table at the end is read from those lines.
#
#   bench/caixa.sh [BOXES] [LABEL_PAUSE_MS]     # defaults: 1000 boxes, 0 ms pause
#
# KORVA_BENCH_BUILD names the build folder (default build/release, RelWithDebInfo); the virtual
# printer takes the labels on 127.0.0.1:9100 as in the demo plant.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
caixas=${1:-1000}
pausa=${2:-0}
build=${KORVA_BENCH_BUILD:-build/release}
# The paced lines (Aplipack, serial) wait this long between boxes; the station must be done by then.
ritmo=${KORVA_BENCH_RITMO_MS:-150}

if [ ! -x "$build/bin/host" ] || [ -z "${KORVA_BENCH_SEM_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --target host simulador impressora-virtual >/dev/null
fi

# shellcheck source=../scripts/lib/pgcluster.sh
. scripts/lib/pgcluster.sh
trabalho=$(mktemp -d "${TMPDIR:-/tmp}/korva-bench.XXXXXX")
chmod 711 "$trabalho"
pids=()
parar() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    pids=()
}
encerrar() {
    parar
    [ -n "${impressora:-}" ] && kill "$impressora" 2>/dev/null
    [ -n "${KORVA_BENCH_COMANDOS:-}" ] && cp "$PG_CLUSTER_DIR/server.log" "$trabalho/comandos.log"
    pg_cluster_stop
    # KORVA_BENCH_MANTER=1 keeps the logs of the run.
    if [ -n "${KORVA_BENCH_MANTER:-}" ]; then echo "logs: $trabalho"; else rm -rf "$trabalho"; fi
}
trap encerrar EXIT
pg_cluster_start bench "$root"
# The server's processes, for the scheduler's figures of each line.
postmaster=$(head -1 "$PG_CLUSTER_DIR/data/postmaster.pid" 2>/dev/null || true)
escalonamento=()
createdb korva
plantdb/apply --demo korva >/dev/null

# Enough pre-labels and planned quantity for every box, none of them a sample, and a short
# weighing window for the serial line (its window is waiting, not work).
psql -X -q -v ON_ERROR_STOP=1 -d korva -v n="$caixas" -v leitor="$trabalho/leitor" -v balanca="$trabalho/balanca" <<'SQL'
INSERT INTO korva_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, data_criacao, amostra)
SELECT CASE WHEN l.fornecedor_esteira_automat = 'Aplipack' THEN 2000000 + n
            ELSE 1000000000 + l.id_linha_producao * 10000000 + n END,
       l.id_linha_producao, 101, korva.sysdate(), 'N'
  FROM korva_pcp.linha_producao l, generate_series(1201, :n + 10) n
 WHERE l.id_linha_producao IN (1, 2, 3);
UPDATE korva_pcp.pre_etiqueta SET amostra = 'N';
UPDATE korva_pcp.item_tabela_pcp SET quantidade_produzir = 1e9;
UPDATE korva_pcp.linha_producao SET timeout_pesagem = 100 WHERE id_linha_producao = 1;
UPDATE korva_pcp.parametro_balanca SET porta_leitor = :'leitor', porta = :'balanca';
UPDATE korva_pcp.parametro_balanca_item SET porta = :'balanca' WHERE comunicacao = 'S';
SQL

# KORVA_BENCH_COMANDOS=1 keeps every statement of the stations in the server's log (comandos.log),
# with the server's own work beside them (autovacuum, checkpoints).
if [ -n "${KORVA_BENCH_COMANDOS:-}" ]; then
    psql -X -q -d korva -c "ALTER ROLE operador SET log_min_duration_statement = 0" \
        -c "ALTER SYSTEM SET log_autovacuum_min_duration = 0" -c "ALTER SYSTEM SET log_checkpoints = on" \
        -c "SELECT pg_reload_conf()" >/dev/null
fi
# KORVA_BENCH_PLANO_GENERICO=1 gives the stations' connections the server's one plan per statement
# from its first run (plan_cache_mode), instead of a plan for its values at each of its first five:
# what those plans cost a line's first boxes.
if [ -n "${KORVA_BENCH_PLANO_GENERICO:-}" ]; then
    psql -X -q -d korva -c "ALTER ROLE operador SET plan_cache_mode = force_generic_plan" >/dev/null
fi

# The median of five runs' figures: a stall of the VM in one run does not set the floor.
mediana() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# One trivial statement's round trip on the same server, for the floor.
echo "select 1;" >"$trabalho/select1.sql"
ida_volta=$(for _ in 1 2 3 4 5; do
    pgbench -n -c 1 -t 1000 -f "$trabalho/select1.sql" korva 2>/dev/null |
        awk -F'= ' '/latency average/ { sub(/ ms/, "", $2); print $2 }'
done | mediana)
# The same after 100 ms of silence, as a box's first statement meets the server: on this VM an
# idle core answers several times slower than one kept busy by a loop of statements.
printf '\\sleep 100 ms\nselect 1;\n' >"$trabalho/select1_pausa.sql"
ida_volta_pausa=$(for _ in 1 2 3 4 5; do
    pgbench -n -r -c 1 -t 20 -f "$trabalho/select1_pausa.sql" korva 2>/dev/null | awk '/select 1;/ { print $1 }'
done | mediana)
# Fourteen of them after 100 ms of silence, as a good box's fourteen statements meet the server:
# only the first finds it idle. p50 and p99 over the bursts, the pause taken off (its overshoot
# stays in).
{ echo '\sleep 100 ms'; for _ in $(seq 14); do echo 'select 1;'; done; } >"$trabalho/rajada.sql"
(cd "$trabalho" && pgbench -n -c 1 -t $((caixas < 200 ? 20 : 200)) -f rajada.sql -l --log-prefix=rajada_log korva \
    >/dev/null 2>&1)
rajada=$(cat "$trabalho"/rajada_log.* | awk '{ print $3 / 1000 - 100 }' | sort -n |
    awk '{ v[NR] = $1 } END { printf "p50 %.2f ms, p99 %.2f ms", v[int((NR - 1) * 0.50) + 1], v[int((NR - 1) * 0.99) + 1] }')

mkdir -p "$trabalho/etiquetas"
"$build/bin/impressora-virtual" --pasta "$trabalho/etiquetas" --porta-tcp 9100 --sem-imagens >"$trabalho/impressora.log" 2>&1 &
impressora=$!

sim=$build/bin/simulador
export ClientName=ESTACAO01 PGUSER=operador PGDATABASE=korva QT_QPA_PLATFORM=offscreen
# Each printed label is kept in the data folder: the run's own, not the user's.
export XDG_DATA_HOME=$trabalho/dados
export KORVA_PAUSA_ETIQUETA_MS=$pausa KORVA_ECO_CONSOLE=1
# KORVA_BENCH_PAINEL=1 runs the stations with the line's panel shown (the workstation's choice, kept
# in a settings folder of the run's own); without it the panel is hidden.
painel=$([ -n "${KORVA_BENCH_PAINEL:-}" ] && echo true || echo false)
export XDG_CONFIG_HOME=$trabalho/config
mkdir -p "$XDG_CONFIG_HOME/korva"
printf '[estacoes]\nESTACAO01\\painel_linha=%s\n' "$painel" >"$XDG_CONFIG_HOME/korva/estacao.ini"
# KORVA_BENCH_LINHAS chooses the lines (default all three).
linhas=${KORVA_BENCH_LINHAS:-torfresma aplipack serial}

faltou=0
# Runs line $1 until its station has written $caixas lines, or gives up after a bound.
medir() {
    local linha=$1 tempos=$2 limite=$3
    KORVA_TEMPOS_CAIXA=$tempos KORVA_INICIO_AUTOMATICO=$linha \
        "$build/bin/host" --db "dbname=korva" --language 1 --company 1 --non-modal >"$tempos.host.log" 2>&1 &
    local host=$! inicio=$SECONDS
    pids+=("$host")
    # The scheduler's figures are taken from the line's tenth box to its last (see below).
    local primeira=10 feitas
    [ "$caixas" -le "$primeira" ] && primeira=0
    local foto_inicial=
    until [ -f "$tempos" ] && [ "$(wc -l <"$tempos")" -ge "$caixas" ]; do
        if [ $((SECONDS - inicio)) -gt "$limite" ]; then
            echo "linha $linha: $(wc -l <"$tempos" 2>/dev/null || echo 0) de $caixas caixas em ${limite} s" >&2
            faltou=1
            break
        fi
        feitas=$({ wc -l <"$tempos"; } 2>/dev/null || echo 0)
        if [ -z "$foto_inicial" ] && [ "$feitas" -ge "$primeira" ]; then
            foto_inicial=$feitas
            python3 bench/escalonamento.py foto "$tempos.sched0" "$host" "$postmaster" "${pids[@]}" "$impressora"
        fi
        sleep 0.5
    done
    feitas=$({ wc -l <"$tempos"; } 2>/dev/null || echo 0)
    if [ -n "$foto_inicial" ] && [ "$feitas" -gt "$foto_inicial" ]; then
        python3 bench/escalonamento.py foto "$tempos.sched1" "$host" "$postmaster" "${pids[@]}" "$impressora"
        escalonamento+=("$(python3 bench/escalonamento.py resumo "$(basename "$tempos" .csv)" $((feitas - foto_inicial)) "$tempos.sched0" \
            "$tempos.sched1" "$host")")
    fi
    parar
}

gramas() { awk -v n="$1" 'BEGIN { srand(n); printf "%05d", 20000 * (1 + (rand() * 2 - 1) * 0.05) }'; }

# Torfresma: the peer sends the next frame once it has the reply.
if [[ $linhas == *torfresma* ]]; then
: >"$trabalho/torfresma"
for n in $(seq 1 "$caixas"); do
    echo "0 000101010$((1030000000 + n))R1012%$(gramas "$n")g" >>"$trabalho/torfresma"
done
"$sim" torfresma --host 127.0.0.1 --porta-tcp 9102 --espera-ms 60000 --roteiro "$trabalho/torfresma" \
    >"$trabalho/torfresma.log" 2>&1 &
pids+=($!)
medir 3 "$trabalho/torfresma.csv" $((caixas * 2 + 60))
fi

# Aplipack: the server sends a box every $ritmo ms.
if [[ $linhas == *aplipack* ]]; then
: >"$trabalho/aplipack"
for n in $(seq 1 "$caixas"); do
    kg=$(awk -v g="$(gramas "$n")" 'BEGIN { printf "%05.2f", g / 1000 }')
    # The first box waits for the line to start: the server's messages replace each other.
    echo "$([ "$n" -eq 1 ] && echo 3000 || echo "$ritmo") AP$(printf %07d $((2000000 + n)));101010012;$kg" \
        >>"$trabalho/aplipack"
done
"$sim" aplipack --porta-tcp 9101 --espera-ms 60000 --roteiro "$trabalho/aplipack" >"$trabalho/aplipack.log" 2>&1 &
pids+=($!)
medir 2 "$trabalho/aplipack.csv" $((caixas * ritmo / 1000 * 2 + 60))
fi

# Serial reader and scale: a code every weighing window (100 ms, long enough for the scale routine's
# repeated readings) plus $ritmo ms, the scale sending its weight every 5 ms.
if [[ $linhas == *serial* ]]; then
socat pty,raw,echo=0,link="$trabalho/leitor" pty,raw,echo=0,link="$trabalho/leitor-sim" &
pids+=($!)
socat pty,raw,echo=0,link="$trabalho/balanca" pty,raw,echo=0,link="$trabalho/balanca-sim" &
pids+=($!)
for _ in $(seq 100); do [ -e "$trabalho/leitor-sim" ] && [ -e "$trabalho/balanca-sim" ] && break; sleep 0.05; done
: >"$trabalho/roteiro-leitor"
for n in $(seq 1 "$caixas"); do
    echo "$([ "$n" -eq 1 ] && echo 2000 || echo $((ritmo + 100))) 000101010$((1010000000 + n))R1012%" >>"$trabalho/roteiro-leitor"
done
"$sim" balanca --porta "$trabalho/balanca-sim" --intervalo-ms 5 --linha "20.000 86400000" >"$trabalho/balanca.log" 2>&1 &
pids+=($!)
"$sim" leitor --porta "$trabalho/leitor-sim" --roteiro "$trabalho/roteiro-leitor" >"$trabalho/leitor.log" 2>&1 &
pids+=($!)
medir 1 "$trabalho/serial.csv" $((caixas * (ritmo + 100) / 1000 * 2 + 60))
fi
kill "$impressora" 2>/dev/null || true
impressora=

echo "bench/caixa.sh: $caixas caixas por linha, pausa da etiqueta ${pausa} ms, painel da linha $([ "$painel" = true ] && echo mostrado || echo oculto), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) núcleos"
echo "14 comandos triviais após 100 ms de silêncio (o piso de uma caixa boa em rajada): $rajada"
python3 bench/caixa_resumo.py "$ida_volta" "$ida_volta_pausa" "Torfresma=$trabalho/torfresma.csv" "Aplipack=$trabalho/aplipack.csv" \
    "Serial=$trabalho/serial.csv"
# Per box, from a line's tenth box to its last: each group's CPU and its wait for a free core.
for e in "${escalonamento[@]}"; do echo "$e"; done
# A line that fell short fails the run (CI runs a few boxes only to show the bench still works).
exit "$faltou"
