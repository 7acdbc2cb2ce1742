#!/usr/bin/env bash
# CPU used by a station that runs and waits for boxes: the demo plant's serial-reader line and its
# Aplipack, Torfresma and Asuan lines, each with no box arriving, measured over a window of seconds.
#
#   bench/cpu_ocioso.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
janela=${1:-20}
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
. scripts/lib/pgcluster.sh
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; pg_cluster_stop' EXIT
pg_cluster_start bench "$root" >/dev/null
createdb korva
plantdb/apply --demo korva >/dev/null
dev=/tmp/korva-demo
mkdir -p "$dev"
socat pty,raw,echo=0,link="$dev/leitor" pty,raw,echo=0,link="$dev/leitor-sim" & pids+=($!)
socat pty,raw,echo=0,link="$dev/balanca" pty,raw,echo=0,link="$dev/balanca-sim" & pids+=($!)
"$build/bin/simulador" aplipack --porta-tcp 9101 --espera-ms 600000 --linha "600000" >/dev/null & pids+=($!)
"$build/bin/controlador" --porta-tcp 1502 >/dev/null & pids+=($!)
sleep 0.5
export ClientName=ESTACAO01 QT_QPA_PLATFORM=offscreen PGDATABASE=korva
ticks=$(getconf CLK_TCK)
for linha in 1 2 3 4; do
    KORVA_INICIO_AUTOMATICO=$linha "$build/bin/host" --db dbname=korva --non-modal >/dev/null 2>&1 &
    host=$!
    pids+=($host)
    sleep 3  # start-up and the line's first status
    inicio=$(awk '{print $14 + $15}' "/proc/$host/stat")
    sleep "$janela"
    fim=$(awk '{print $14 + $15}' "/proc/$host/stat")
    awk -v l="$linha" -v t=$((fim - inicio)) -v hz="$ticks" -v s="$janela" \
        'BEGIN { printf "line %02d waiting for a box: %.2f%% of one core (%d ticks in %d s)\n", l, 100 * t / hz / s, t, s }'
    kill -INT "$host"; wait "$host" 2>/dev/null || true
done
