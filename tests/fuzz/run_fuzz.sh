#!/usr/bin/env bash
# Builds a fuzzer with clang's libFuzzer (the main build uses g++) and runs it for a bounded time on
# its seed corpus. Exits non-zero when the build fails or the fuzzer finds a crash.
#
#   run_fuzz.sh SOURCE_DIR OUTPUT_DIR [SECONDS] [TARGET]
#
# TARGET: balanca (the scale routine, the default; seeds in corpus/) or zpl (the ZPL renderer;
# seeds in corpus-zpl/).
set -euo pipefail

src=$(cd "$1" && pwd)
out=$2
secs=${3:-20}
target=${4:-balanca}

case $target in
balanca)
    sources=("$src/tests/fuzz/fuzz_balanca.cpp" "$src/peripherals/U_RotinaBalanca.cpp" "$src/platform/Formats.cpp")
    headers=("$src/peripherals/U_RotinaBalanca.h" "$src/platform/Formats.h")
    qt=(Qt6Core)
    libs=()
    seeds=$src/tests/fuzz/corpus
    corpus=corpus
    ;;
zpl)
    sources=("$src/tests/fuzz/fuzz_zpl.cpp" "$src"/zplrender/*.cpp)
    headers=("$src"/zplrender/*.h)
    qt=(Qt6Gui)
    libs=(-lzint)
    seeds=$src/tests/fuzz/corpus-zpl
    corpus=corpus-zpl
    ;;
*)
    echo "run_fuzz.sh: unknown target $target" >&2
    exit 2
    ;;
esac

mkdir -p "$out/$corpus" "$out/artifacts"
out=$(cd "$out" && pwd)
bin=$out/fuzz_$target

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
        -I"$src" $(pkg-config --cflags "${qt[@]}") \
        "${sources[@]}" \
        $(pkg-config --libs "${qt[@]}") "${libs[@]}" \
        -o "$bin.tmp"
    mv "$bin.tmp" "$bin"
fi

# fontconfig keeps its caches until the process ends; the project's suppressions name it.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$src/cmake/lsan.supp:print_suppressions=0}
# New inputs go to the build folder; the seeds in the source tree are only read.
"$bin" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" "$out/$corpus" "$seeds"
