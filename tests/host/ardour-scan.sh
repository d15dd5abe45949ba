#!/usr/bin/env bash
# Quillmont seen by a real host: Ardour's VST 2 scanner loads the library in
# a process of its own, as Ardour does before it offers a plug-in, and
# indexes it as an instrument with no inputs, two outputs and MIDI in.
# Usage: ardour-scan.sh BUNDLE_DIR; exits 77 (skipped) without Ardour 7.
set -euo pipefail
bundle=$1
scanner=/usr/lib/ardour7/ardour-vst-scanner
if [ ! -x "$scanner" ]; then
  echo "Ardour 7 is not installed: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$bundle" "$work/vst"
rm -f "$work/vst/QMWaveRom.dat"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache LD_LIBRARY_PATH=/usr/lib/ardour7

scan=$("$scanner" -f -v "$work/vst/Quillmont.so" 2>&1) || { echo "FAIL: scanner: $scan"; exit 1; }
echo "$scan"
for expected in 'id="1366128250"' 'name="Tessarine"' 'creator="Plox"' 'category="Instrument"' \
                'n_inputs="0"' 'n_outputs="2"' 'n_midi_inputs="1"' 'is_instrument="1"' \
                'can_process_replace="1"'; do
  grep -q "$expected" <<<"$scan" || { echo "FAIL: the scan lacks $expected"; exit 1; }
done
# The scanner's instance wrote the full wave ROM beside the library on close.
[ -s "$work/vst/QMWaveRom.dat" ] || { echo "FAIL: no QMWaveRom.dat after the scan"; exit 1; }
