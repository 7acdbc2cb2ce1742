#!/usr/bin/env bash
# Time to deliver one label to a raw TCP network printer (port 9100 style): the virtual label
# printer on loopback, once ending its side of the connection after each label and once keeping it
# open for 10 s. The label job holds the global label lock for that time.
#
#   bench/etiqueta_rede.sh [LABELS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_etiqueta_rede >/dev/null
"$build/bin/bench_etiqueta_rede" "${1:-10}"
