#!/usr/bin/env bash
# Installs the Debian packages the build needs, when missing; with --tests
# also what only the test suite uses.
set -euo pipefail
packages=(cmake g++ make pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev libsndfile1-dev
  libx11-dev libxext-dev libxtst-dev libstb-dev fonts-dejavu-core libcairo2-dev)
# Ardour (its plug-in scanner and its GUI) checks the library as a real
# host sees it; the editor tests run on their own X server (xvfb) with real
# input (XTest, xdotool) and drive zenity, the file dialog the editor starts;
# the Ardour GUI check reads window trees (xwininfo in x11-utils) and session
# files (xmllint in libxml2-utils). Clang builds the sanitizer suite and the
# fuzz targets (libFuzzer and the sanitizer runtimes are in libclang-rt-14-dev).
[ "${1:-}" = "--tests" ] && packages+=(ardour xvfb xdotool x11-utils libxml2-utils zenity clang libclang-rt-14-dev)
# The Windows build of the tests: the mingw-w64 cross compiler (posix
# threads) and wine to run it. Optional: without them the Windows tests are
# skipped with a message.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64)
# Installs those of the given packages that are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  local SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
}
install_missing "${packages[@]}"
if [ "${1:-}" = "--tests" ]; then
  install_missing "${windows_packages[@]}" ||
    echo "warning: ${windows_packages[*]} could not be installed; the Windows tests will be skipped"
fi
