#!/usr/bin/env bash
# Builds everything, writes the ready plug-in folder build/Quillmont/ and
# renders the demo song through the headless host into build/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
ls -l build/Quillmont
plugin=build/Quillmont/Quillmont.so
if [ ! -f "$plugin" ]; then
  echo "demo: $plugin was not built; nothing to render" >&2
  exit 1
fi
# Program 48 of the factory bank is "Electric Piano".
build/tools/qmrender/qmrender --program 48 --tail 3 "$plugin" resources/demo/demo.mid build/demo.wav
echo "demo: wrote build/demo.wav"
