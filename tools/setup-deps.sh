#!/usr/bin/env bash
# Installs the Debian packages the build needs, when missing; with --tests
# also what only the test suite uses.
set -euo pipefail
packages=(cmake g++ make pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev libsndfile1-dev
  libx11-dev libxext-dev libstb-dev fonts-dejavu-core libcairo2-dev)
# Ardour's plug-in scanner checks the library as a real host sees it; the
# editor tests run on their own X server with synthetic input, and drive
# zenity, the file dialog the editor starts, with xdotool.
[ "${1:-}" = "--tests" ] && packages+=(ardour xvfb xdotool libxtst-dev zenity)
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
