#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
#   tools/test.sh             Release build in build/
#   tools/test.sh --sanitize  Debug build with ASan and UBSan in build-sanitize/,
#                             built with clang, whose UBSan also checks array
#                             bounds, with the fuzz targets and the host
#                             torture test
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh --tests
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  flags=(-DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON
         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  dir=build
  flags=(-DCMAKE_BUILD_TYPE=Release)
fi
cmake -S . -B "$dir" "${flags[@]}"
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
