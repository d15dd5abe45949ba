#!/usr/bin/env bash
# A plug-in's editor inside Ardour 7, driven as a user drives it: a session
# made headless with ardour7-lua holding one MIDI track with the LXVST
# plug-in, its editor window marked open in the session's UI state, Ardour
# started under a private Xvfb with a prepared configuration (no wizard, the
# dummy engine started at once), then real input through xdotool at points
# inside the plug-in's window, Ctrl+S, Ctrl+Q, and a check that the saved
# session holds the changed parameter.
#
# Usage: ardour-editor.sh --plugin LIB.so --shooter QM_WINDOW_SHOT --out DIR
#          [--alone] [--track NAME] [--editor-size WxH] [--generic-ui]
#          [--param INDEX [--expect VALUE]]... ACTION...
#   --plugin       the plug-in library; its whole folder is installed
#   --alone        install the library alone, without its folder
#   --shooter      the program that writes a window as PNG (qm_window_shot)
#   --out          where screenshots, the saved session and Ardour's log go
#   --track        the MIDI track's name (default "Synth")
#   --editor-size  the plug-in window's size: points are taken inside the
#                  window of that size within the editor window (without
#                  it, inside the editor window)
#   --generic-ui   open Ardour's own controls instead of the plug-in's editor
#   --param        a parameter whose saved value must change (repeatable)
#   --expect       ... and the value it must have (within 0.001)
# Actions, in order:
#   shot:NAME           screenshot of the editor window as OUT/NAME.png
#   click:X,Y           left click
#   drag:X0,Y0,X1,Y1    press, ten moves, release
#   type:TEXT           keys typed where the pointer is
#   key:KEYS            xdotool key names, e.g. Return or ctrl+a
#   wait:MS             let the editor idle
# Exits 77 (skipped) when Ardour 7, Xvfb, xdotool or xmllint is missing.
set -euo pipefail

track=Synth
plugin="" shooter="" out="" editorSize="" customUi=1 alone=0
params=() expects=() actions=()
while (($#)); do
  case $1 in
    --plugin) plugin=$2; shift 2 ;;
    --shooter) shooter=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --track) track=$2; shift 2 ;;
    --editor-size) editorSize=$2; shift 2 ;;
    --generic-ui) customUi=0; shift ;;
    --alone) alone=1; shift ;;
    --param) params+=("$2"); expects+=(""); shift 2 ;;
    --expect) expects[${#params[@]} - 1]=$2; shift 2 ;;
    --*) echo "unknown option $1"; exit 2 ;;
    *) actions+=("$1"); shift ;;
  esac
done
[ -n "$plugin" ] && [ -n "$shooter" ] && [ -n "$out" ] || { echo "usage: see $0"; exit 2; }

scanner=/usr/lib/ardour7/ardour-vst-scanner
for tool in /usr/bin/ardour /usr/bin/ardour7-lua "$scanner" Xvfb xdotool xwininfo xmllint; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
ardourPid="" xvfbPid=""
finish() {
  status=$?
  set +e
  [ -n "$ardourPid" ] && kill -9 "$ardourPid" 2>/dev/null && wait "$ardourPid" 2>/dev/null
  [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null && wait "$xvfbPid" 2>/dev/null
  [ -f "$work/ardour.log" ] && cp "$work/ardour.log" "$out/ardour.log"
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 143' TERM INT # a timeout's signal still ends Ardour and Xvfb
fail() {
  echo "FAIL: $*"
  [ -f "$work/ardour.log" ] && tail -20 "$work/ardour.log"
  exit 1
}
mkdir -p "$out"
rm -f "$out"/*.png

# Everything Ardour writes stays in the work folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share LXVST_PATH=$work/vst
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_DATA_HOME" "$work/vst"

# The plug-in folder as a user installs it. Ardour trusts its scan cache
# only when it is newer than the library: the library gets an older time.
if ((alone)); then cp "$plugin" "$work/vst/"; else cp -r "$(dirname "$plugin")"/. "$work/vst/"; fi
library=$work/vst/$(basename "$plugin")
touch -d "@$(($(date +%s) - 2))" "$library"
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$library" >"$work/scan.log" 2>&1 ||
  fail "the scanner refused the plug-in: $(cat "$work/scan.log")"
info=$(ls "$XDG_CACHE_HOME"/ardour7/vst/*.v2i)
name=$(xmllint --xpath 'string(//VST2Info/@name)' "$info")
maker=$(xmllint --xpath 'string(//VST2Info/@creator)' "$info")
[ -n "$name" ] || fail "the scan names no plug-in"

# The session, made without a GUI.
cat >"$work/make-session.lua" <<'LUA'
local folder, plugin, track = arg[1], arg[2], arg[3]
AudioEngine:set_backend("None (Dummy)", "", "")
local session = create_session(folder, "editor", 48000)
assert(session, "no session")
local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local stereo = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
-- The track first, then the plug-in on it: handing a plug-in without pin
-- names to new_midi_track as its instrument ends ardour7-lua.
local tracks = session:new_midi_track(midi, stereo, true, ARDOUR.PluginInfo(), nil, nil, 1,
                                      track, ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true, false)
assert(tracks:size() == 1, "no track")
local instrument = ARDOUR.LuaAPI.new_plugin(session, plugin, ARDOUR.PluginType.LXVST, "")
assert(not instrument:isnil(), "Ardour does not know the plug-in " .. plugin)
for added in tracks:iter() do
  assert(added:add_processor_by_index(instrument, 0, nil, true) == 0, "the plug-in was not added")
end
session:save_state("", false, false, false, false, false)
close_session()
LUA
# Under load ardour7-lua sometimes ends itself while it adds the plug-in
# ("Port already exists" on the track's own output, then an abort), seen
# with the GUI fixture, which names no output pins; a new try succeeds.
session=$work/session/editor.ardour
insert="//Routes/Route[@name='$track']/Processor[@type='lxvst']"
for try in 1 2 3 4; do
  rm -rf "$work/session"
  ardour7-lua "$work/make-session.lua" "$work/session" "$name" "$track" >"$work/lua.log" 2>&1 &&
    [ -n "$(xmllint --xpath "string($insert/@id)" "$session" 2>/dev/null)" ] && break
  echo "ardour7-lua made no session on try $try: $(grep -v '^\[Info' "$work/lua.log" | tail -3)"
  ((try < 4)) || fail "ardour7-lua made no session with the plug-in"
done

routeId=$(xmllint --xpath "string(//Routes/Route[@name='$track']/@id)" "$session")
processorId=$(xmllint --xpath "string($insert/@id)" "$session")
[ -n "$routeId" ] && [ -n "$processorId" ] || fail "the session has no $name on track $track"
savedValue() {
  xmllint --xpath "string($insert/Controllable[@parameter='$1']/@value)" "$session"
}
before=()
for param in "${params[@]}"; do before+=("$(savedValue "$param")"); done

# The editor window open when the session loads.
window="<Window name=\"P-$routeId-$processorId\" visible=\"1\" custom-ui=\"$customUi\""
window+=' x-off="0" y-off="0" x-size="-1" y-size="-1"/>'
sed -i "s|^</Session>|  <Extra>\n    <UI>\n      $window\n    </UI>\n  </Extra>\n</Session>|" "$session"

# A configuration as after the first start: no wizard, the dummy engine.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0"
               output-latency="0" input-channels="0" output-channels="0" active="1"
               use-buffered-io="0" midi-option="" lru="1800000000">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML

# A private X server; -displayfd makes it pick a free display, -noreset
# keeps it from resetting whenever its last client goes, which would turn
# away a client connecting meanwhile.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfbPid=$!
for _ in $(seq 100); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
grep -q . "$work/display" || fail "Xvfb reported no display"
export DISPLAY=:$(head -1 "$work/display")

/usr/bin/ardour -a -n "$session" >"$work/ardour.log" 2>&1 &
ardourPid=$!

# The editor window's title names the track, the plug-in and its maker.
title="$track: $name (by $maker)"
pattern="^$(sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"$title")"
editor=""
for _ in $(seq 120); do
  kill -0 "$ardourPid" 2>/dev/null || fail "Ardour ended before the editor showed"
  editor=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1) || true
  [ -n "$editor" ] && break
  sleep 0.5
done
[ -n "$editor" ] || fail "no window \"$title\" within 60 s"
echo "editor window $editor: $(xdotool getwindowname "$editor")"

# Points are inside the plug-in's own window when its size is known.
target=$editor
if [ -n "$editorSize" ]; then
  target=""
  for _ in $(seq 40); do
    target=$(xwininfo -tree -id "$editor" | awk -v size=" $editorSize+" \
      'index($0, size) { print $1; exit }')
    [ -n "$target" ] && break
    sleep 0.25
  done
  [ -n "$target" ] || fail "no $editorSize window inside the editor window"
fi
sleep 1 # the first idle passes draw the editor

for action in "${actions[@]}"; do
  verb=${action%%:*} argument=${action#*:}
  IFS=, read -r -a at <<<"$argument"
  case $verb in
    shot) "$shooter" "$editor" "$out/$argument.png" || fail "no screenshot $argument" ;;
    click) xdotool mousemove --window "$target" "${at[0]}" "${at[1]}" click 1 ;;
    drag)
      xdotool mousemove --window "$target" "${at[0]}" "${at[1]}" mousedown 1
      for step in $(seq 10); do
        sleep 0.05
        xdotool mousemove --window "$target" $((at[0] + (at[2] - at[0]) * step / 10)) \
          $((at[1] + (at[3] - at[1]) * step / 10))
      done
      xdotool mouseup 1 ;;
    type) xdotool type --delay 60 "$argument" ;;
    key) xdotool key --delay 60 "$argument" ;;
    wait) sleep "$(awk -v ms="$argument" 'BEGIN { print ms / 1000 }')" ;;
    *) fail "unknown action $action" ;;
  esac
  sleep 0.3
done

# Save, and wait until the session file is written anew. The keys go to the
# main window: a plug-in window with the plug-in's own editor hands its keys
# to the plug-in.
main=$(xdotool search --name '^\*?editor - Ardour$' 2>/dev/null | head -1) || true
[ -n "$main" ] || fail "no main window \"editor - Ardour\""
stamp=$(stat -c %y "$session")
xdotool key --window "$main" ctrl+s
for _ in $(seq 100); do
  [ "$(stat -c %y "$session")" != "$stamp" ] && break
  sleep 0.2
done
sleep 1
[ "$(stat -c %y "$session")" != "$stamp" ] || fail "Ctrl+S did not save the session"
xdotool key --window "$main" ctrl+q
for _ in $(seq 40); do kill -0 "$ardourPid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$ardourPid" 2>/dev/null && echo "Ardour did not quit on Ctrl+Q: ended"
cp "$session" "$out/editor.ardour"

for i in "${!params[@]}"; do
  param=${params[i]} expect=${expects[i]} after=$(savedValue "${params[i]}")
  echo "parameter $param: ${before[i]} before, $after saved"
  [ -n "$after" ] || fail "the saved session holds no parameter $param"
  if [ -n "$expect" ]; then
    awk -v a="$after" -v e="$expect" 'BEGIN { d = a - e; exit !(d < 0.001 && d > -0.001) }' ||
      fail "parameter $param saved as $after, expected $expect"
  else
    [ "$after" != "${before[i]}" ] || fail "parameter $param unchanged at ${before[i]}"
  fi
done
echo "screenshots: $(ls "$out"/*.png 2>/dev/null | tr '\n' ' ')"
