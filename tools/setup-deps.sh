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
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
