#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
#   tools/test.sh             Release build in build/
#   tools/test.sh --sanitize  Debug build (-O1) with ASan and UBSan in
#                             build-sanitize/, built with clang, whose UBSan
#                             also checks array bounds; it adds the fuzz targets
# The Release run then builds Quillmont.dll from the same tree and runs its
# tests under wine (tools/test-windows.sh, build-win/).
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
if [ "$dir" = build ]; then
  windows=0
  bash tools/test-windows.sh "$dir" || windows=$?
  # 77: the cross compiler or wine could not be installed; it said so.
  [ "$windows" -eq 0 ] || [ "$windows" -eq 77 ] || exit "$windows"
fi
