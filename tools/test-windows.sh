#!/usr/bin/env bash
# Builds Quillmont.dll and its tests with mingw-w64 (build-win/) and runs
# them under wine in a scratch wine prefix, removed afterwards. The data
# files the DLL embeds and installs come from a finished Linux build.
#   tools/test-windows.sh [LINUX_BUILD_DIR]   (default build/)
# Without the cross compiler or wine (tools/setup-deps.sh --tests installs
# them) it says so and exits with 77, the code for a skipped test.
set -euo pipefail
cd "$(dirname "$0")/.."
host_build=$(realpath "${1:-build}")
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver Xvfb; do
  if ! command -v "$tool" > /dev/null; then
    echo "Windows tests skipped: $tool is missing (Debian packages g++-mingw-w64-x86-64-posix, wine, xvfb)"
    exit 77
  fi
done

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQM_HOST_BUILD_DIR="$host_build"
cmake --build build-win -j"$(nproc)"

export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/qm-wine.XXXXXX")
# No Mono or Gecko installer prompts in a fresh prefix, no debug chatter.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine shows windows on an X server: the editor tests get a private Xvfb
# on a free display.
xvfb_pid=
cleanup() {
  wineserver -k 2> /dev/null || true
  rm -rf "$WINEPREFIX"
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
}
trap cleanup EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3> "$display_file" 2> /dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"
# The prefix is made once, before the suites start side by side.
timeout 120 wineboot -i > /dev/null 2>&1 || true
status=0
ctest --test-dir build-win --output-on-failure -j"$(nproc)" || status=$?
wineserver -w
exit "$status"
