#!/bin/bash
# Times the engine of several revisions side by side in one process:
#   tools/paired-bench.sh <revision>... [-- <benchmark options>]
# For each revision (anything git names: a commit, a branch, HEAD) it builds
# that revision's engine libraries and wave ROM in a cache directory
# ($QM_PAIRED_DIR, /tmp/qm-paired by default), builds this checkout's engine
# shim (bench/EngineShim.cpp) against them, and then runs qm_paired_bench on
# one core ($QM_PAIRED_CORE, 2 by default) with every revision's shim.
# Committed revisions only: uncommitted changes are not in any of them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${QM_PAIRED_DIR:-/tmp/qm-paired}
core=${QM_PAIRED_CORE:-2}
revisions=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    revisions+=("$1")
    shift
done
[ $# -gt 0 ] && shift
[ ${#revisions[@]} -gt 0 ] || { echo "usage: $0 <revision>... [-- <benchmark options>]" >&2; exit 2; }

cmake -S "$here" -B "$cache/driver" -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_BENCHMARKS=ON \
    -DQM_BUILD_TESTS=OFF > /dev/null
cmake --build "$cache/driver" -j"$(nproc)" --target qm_paired_bench > /dev/null

shims=()
for revision in "${revisions[@]}"; do
    commit=$(git -C "$here" rev-parse --short=7 "$revision^{commit}")
    tree="$cache/$commit"
    if [ ! -f "$tree/build/engine/libqm_engine.a" ]; then
        rm -rf "$tree"
        mkdir -p "$tree/src"
        git -C "$here" archive "$commit" | tar -x -C "$tree/src"
        cmake -S "$tree/src" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF > /dev/null
        cmake --build "$tree/build" -j"$(nproc)" --target qm_engine qm_wave_rom > /dev/null
    fi
    if [ ! -f "$tree/shim.so" ] || [ "$here/bench/EngineShim.cpp" -nt "$tree/shim.so" ] ||
        [ "$here/bench/HeavyPatch.h" -nt "$tree/shim.so" ]; then
        # The engine's headers are the revision's; the shim's own headers
        # (bench/HeavyPatch.h, bench/RenderTiming.h) come from beside it in
        # this checkout, as its quoted includes name them. The engine's
        # symbols stay inside the module (-Bsymbolic, no exported library
        # symbols), so that two revisions in one process keep apart.
        g++ -std=c++20 -O3 -DNDEBUG -msse2 -fPIC -fvisibility=hidden -fvisibility-inlines-hidden \
            -I"$tree/src" -DQM_BUNDLE_DIR="\"$tree/build/Quillmont\"" -shared \
            -o "$tree/shim.so" "$here/bench/EngineShim.cpp" "$tree/build/engine/libqm_engine.a" \
            "$tree/build/fx/libqm_fx.a" "$tree/build/dsp/libqm_dsp.a" \
            -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,--no-undefined
    fi
    shims+=("$revision=$tree/shim.so")
done

list=$(IFS=,; echo "${shims[*]}")
QM_ENGINE_SHIMS="$list" taskset -c "$core" "$cache/driver/bench/qm_paired_bench" "$@"
