#!/usr/bin/env bash
# Builds everything and writes the ready plug-in folder build/Quillmont/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
ls -l build/Quillmont
