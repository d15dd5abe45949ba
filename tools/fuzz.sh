#!/usr/bin/env bash
# Runs the libFuzzer targets of a clang sanitizer build, in parallel, each
# for a bounded time, from seed corpora made of real files: the factory
# bank and one of its program chunks, the generated wave ROM, saved MultiEnv
# presets, the built skin index with a settings file, the demo song, the
# skins' bitmaps and the toolkit's test bitmaps.
#   tools/fuzz.sh BUILD_DIR SECONDS [TARGET...]
# Targets: chunks env_preset wave_rom install_settings midi_file bmp (all
# when none is named). The working corpus grows in BUILD_DIR/fuzz/corpus/. A
# crash fails the run; its input is kept in BUILD_DIR/fuzz/crashes/ and
# belongs, once mended, in tests/fuzz/regressions/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: tools/fuzz.sh BUILD_DIR SECONDS [TARGET...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
((${#targets[@]})) || targets=(chunks env_preset wave_rom install_settings midi_file bmp)
work=$build/fuzz

# Seeds, made afresh from the real files each run.
make_seeds() {
  local name=$1 dir=$work/seeds/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  case $name in
    chunks)
      local bank=$build/resources/FactoryBank.bin
      cp "$bank" "$dir/factory-bank"
      head -c 4104 "$bank" >"$dir/program-0"
      dd if="$bank" of="$dir/program-48" bs=4104 skip=48 count=1 status=none ;;
    env_preset) cp "$root"/tests/fuzz/seeds/env_preset/*.env "$dir/" ;;
    # The first records of the generated wave ROM: whole 72-slot files
    # would make each run rebuild every wave's levels.
    wave_rom) head -c 16384 "$build/Quillmont/QMWaveRom._dt" >"$dir/wave-rom-head" ;;
    install_settings)
      { printf 'iCurSkin=1\n\0'; cat "$build/Quillmont/QMSkins/skindex.txt"; } >"$dir/shipped" ;;
    midi_file) cp "$root/resources/demo/demo.mid" "$dir/" ;;
    # The skins' bitmaps up to 64 KiB (the page backgrounds would slow
    # every run) and the toolkit's test bitmaps.
    bmp)
      cp "$root"/tests/gui/fixtures/*.bmp "$dir/"
      find "$build/Quillmont/QMSkins" -name '*.bmp' -size -64k | while read -r picture; do
        cp "$picture" "$dir/$(basename "$(dirname "$picture")")-$(basename "$picture")"
      done ;;
    *) echo "unknown fuzz target: $name" >&2; return 1 ;;
  esac
}

max_len() {
  case $1 in
    chunks) echo 525312 ;;
    wave_rom) echo 16384 ;;
    *) echo 65536 ;;
  esac
}

pids=()
for name in "${targets[@]}"; do
  binary=$build/tests/fuzz/qm_fuzz_$name
  [ -x "$binary" ] || { echo "no fuzz target $binary (needs a clang sanitizer build)" >&2; exit 1; }
  make_seeds "$name"
  mkdir -p "$work/corpus/$name" "$work/crashes"
  "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -max_len="$(max_len "$name")" \
    -print_final_stats=1 -artifact_prefix="$work/crashes/$name-" \
    "$work/corpus/$name" "$work/seeds/$name" >"$work/$name.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]*' "$work/$name.log" | tail -1 || true)
    echo "fuzz $name: clean, ${runs:-?} inputs in ${seconds} s, $cov"
  else
    status=1
    echo "fuzz $name: FAILED (log $work/$name.log, inputs in $work/crashes/)"
    tail -n 40 "$work/$name.log"
  fi
done
exit $status
