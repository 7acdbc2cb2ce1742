#!/usr/bin/env bash
# Builds the scale-routine fuzzer with clang's libFuzzer (the main build uses g++) and runs it for
# a bounded time on the seed corpus. Exits non-zero when the build fails or the fuzzer finds a crash.
#
#   run_fuzz.sh SOURCE_DIR OUTPUT_DIR [SECONDS]
set -euo pipefail

src=$(cd "$1" && pwd)
out=$2
secs=${3:-20}
mkdir -p "$out/corpus" "$out/artifacts"
out=$(cd "$out" && pwd)

bin=$out/fuzz_balanca
sources=("$src/tests/fuzz/fuzz_balanca.cpp" "$src/peripherals/U_RotinaBalanca.cpp" "$src/platform/Formats.cpp")
headers=("$src/peripherals/U_RotinaBalanca.h" "$src/platform/Formats.h")

stale=0
[[ -x $bin ]] || stale=1
for f in "${sources[@]}" "${headers[@]}" "$0"; do
    [[ $f -nt $bin ]] && stale=1
done
if ((stale)); then
    echo "building $bin"
    # Qt is built without UBSan's vptr instrumentation and wants position-independent code.
    # shellcheck disable=SC2046
    clang++ -std=c++20 -g -O1 -Wall -Wextra -fPIC \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-sanitize=vptr \
        -I"$src" $(pkg-config --cflags Qt6Core) \
        "${sources[@]}" \
        $(pkg-config --libs Qt6Core) \
        -o "$bin.tmp"
    mv "$bin.tmp" "$bin"
fi

# New inputs go to the build folder; the seeds in the source tree are only read.
"$bin" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/" "$out/corpus" "$src/tests/fuzz/corpus"
