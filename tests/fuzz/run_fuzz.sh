#!/usr/bin/env bash
# Builds fuzzers with clang's libFuzzer (the main build uses g++) and runs each for a bounded time
# on its seed corpus, one after the other. Exits non-zero when a build fails or a fuzzer finds a
# crash; every target given still runs.
#
#   run_fuzz.sh SOURCE_DIR OUTPUT_DIR [SECONDS] [TARGET...]
#
# TARGET: balanca (the scale routine, the default), zpl (the ZPL renderer), pacote (the serial
# packet splitter), quadro (the production cycle's frames), modelo_zpl (ZPL template filling),
# hex (HexParaTexto), bind (bind variables of statements), tags (tag maps and tag server names),
# layout (record layout fields), script (the simulators' command lines and scripts), trafego (the
# lines of a traffic recording).
# Seeds are read from tests/fuzz/corpus-TARGET (corpus/ for balanca) and never written.
#
# Environment: FUZZ_BUILD_ONLY=1 builds and stops; FUZZ_RUNS=N runs N inputs instead of SECONDS;
# FUZZ_JOBS compilers at once (2); FUZZ_ARGS further libFuzzer options.
set -euo pipefail

script=$(readlink -f "$0")
src=$(cd "$1" && pwd)
out=$2
secs=${3:-20}
shift $(($# < 3 ? $# : 3))
targets=("$@")
((${#targets[@]})) || targets=(balanca)

# The sources of a target besides its fuzz_TARGET.cpp, the Qt modules and other libraries it links.
configure() {
    qt=(Qt6Core)
    libs=()
    moc=()
    case $1 in
    balanca) sources=(peripherals/U_RotinaBalanca.cpp platform/Formats.cpp) ;;
    zpl)
        sources=(zplrender/*.cpp)
        qt=(Qt6Gui)
        libs=(-lzint)
        ;;
    pacote)
        sources=(peripherals/Perifericos.cpp peripherals/Trafego.cpp)
        moc=(peripherals/Perifericos.h)
        qt=(Qt6Network Qt6SerialPort)
        ;;
    quadro) sources=(station/QuadroCaixa.cpp platform/Formats.cpp) ;;
    modelo_zpl) sources=(labels/ModeloZPL.cpp database/HexParaTexto.cpp) ;;
    hex) sources=(database/HexParaTexto.cpp) ;;
    bind) sources=(platform/db/BindParser.cpp) ;;
    tags)
        sources=(tagclient/TagMap.cpp tagclient/ServerName.cpp)
        qt=()
        ;;
    layout)
        sources=(labels/LayoutRegistros.cpp database/HexParaTexto.cpp platform/Text.cpp platform/db/BindParser.cpp
            platform/db/Database.cpp platform/db/DbError.cpp platform/db/Query.cpp platform/db/ResultSet.cpp)
        libs=(-lpq)
        ;;
    script) sources=(tools/simulador/Script.cpp) ;;
    trafego) sources=(peripherals/Trafego.cpp) ;;
    *)
        echo "run_fuzz.sh: unknown target $1" >&2
        return 2
        ;;
    esac
}

mkdir -p "$out/obj" "$out/artifacts"
out=$(cd "$out" && pwd)
cd "$src"

# One set of flags for every object, so that a source shared by several targets compiles once.
# Qt is built without UBSan's vptr instrumentation and wants position-independent code.
# FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION is libFuzzer's usual mark of a fuzzing build (the ZPL
# renderer draws smaller pages under it).
# shellcheck disable=SC2207
cflags=(-std=c++20 -g -O1 -Wall -Wextra -fPIC -fno-sanitize-recover=undefined -fno-sanitize=vptr
    -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION -I"$src"
    -I"$src/tagclient" -I"$out/obj" $(pkg-config --cflags Qt6Gui Qt6Network Qt6SerialPort libpq))
instrument=(-fsanitize=fuzzer-no-link,address,undefined)
linkflags=(-fsanitize=fuzzer,address,undefined)

# An object is stale when it, its dependency list or any file that list names is missing or
# newer; this script counts as a dependency of everything.
stale() {
    local obj=$1 dep
    [[ -f $obj && -f $obj.d && ! $script -nt $obj ]] || return 0
    for dep in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$obj.d"); do
        [[ -e $dep && ! $dep -nt $obj ]] || return 0
    done
    return 1
}

# Compiles SOURCE into OBJECT in the background when it is stale; `finish` waits for them all.
pids=()
compile() {
    local source=$1 obj=$2
    stale "$obj" || return 0
    mkdir -p "$(dirname "$obj")"
    while (($(jobs -rp | wc -l) >= ${FUZZ_JOBS:-2})); do wait -n || true; done
    echo "compiling $source"
    # Another run may build the same object at once: each writes its own files, then renames.
    local tmp=$obj.$$
    { clang++ "${cflags[@]}" "${instrument[@]}" -MMD -MF "$tmp.d" -c "$source" -o "$tmp.o" &&
        mv "$tmp.d" "$obj.d" && mv "$tmp.o" "$obj"; } &
    pids+=($!)
}
finish() {
    local pid failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    pids=()
    return $failed
}

# Compiles every target's objects (two at a time), then links each stale fuzzer.
objects_of() {
    local s
    objs=("$out/obj/tests/fuzz/fuzz_$1.o")
    for s in "${sources[@]}"; do objs+=("$out/obj/${s%.cpp}.o"); done
    for s in "${moc[@]}"; do objs+=("$out/obj/moc/moc_$(basename "${s%.h}").o"); done
}
for target in "${targets[@]}"; do
    configure "$target"
    compile "tests/fuzz/fuzz_$target.cpp" "$out/obj/tests/fuzz/fuzz_$target.o"
    for s in "${sources[@]}"; do compile "$s" "$out/obj/${s%.cpp}.o"; done
    for h in "${moc[@]}"; do
        m=$out/obj/moc/moc_$(basename "${h%.h}").cpp
        if [[ ! -f $m || $h -nt $m ]]; then
            mkdir -p "$out/obj/moc"
            /usr/lib/qt6/libexec/moc "$h" -o "$m.$$" && mv "$m.$$" "$m"
        fi
        compile "$m" "${m%.cpp}.o"
    done
done
finish

for target in "${targets[@]}"; do
    configure "$target"
    objects_of "$target"
    bin=$out/fuzz_$target
    relink=0
    [[ -x $bin ]] || relink=1
    for o in "${objs[@]}"; do [[ $o -nt $bin ]] && relink=1; done
    if ((relink)); then
        echo "linking $bin"
        # shellcheck disable=SC2046
        clang++ "${linkflags[@]}" "${objs[@]}" $( ((${#qt[@]})) && pkg-config --libs "${qt[@]}") "${libs[@]}" \
            -o "$bin.$$"
        mv "$bin.$$" "$bin"
    fi
done
[[ ${FUZZ_BUILD_ONLY:-0} == 1 ]] && exit 0

# fontconfig keeps its caches until the process ends; the project's suppressions name it.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$src/cmake/lsan.supp:print_suppressions=0}
status=0
for target in "${targets[@]}"; do
    seeds=$src/tests/fuzz/corpus-$target
    [[ $target == balanca ]] && seeds=$src/tests/fuzz/corpus
    mkdir -p "$out/corpus-$target"
    if [[ -n ${FUZZ_RUNS:-} ]]; then limit=(-runs="$FUZZ_RUNS"); else limit=(-max_total_time="$secs"); fi
    echo "running fuzz_$target"
    # New inputs go to the output folder; the seeds in the source tree are only read.
    # shellcheck disable=SC2086
    if ! "$out/fuzz_$target" "${limit[@]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$target-" ${FUZZ_ARGS:-} "$out/corpus-$target" "$seeds"; then
        echo "fuzz_$target FAILED" >&2
        status=1
    fi
done
exit $status
