#!/usr/bin/env bash
# Real songs of 4, 6 and 8 channels rendered to a 16-bit stereo WAV at
# 48000 Hz, 60 s and 180 s of each, side by side in one run: the whole intro
# headless writing --wav, against openmpt123 and xmp rendering the same song
# with linear interpolation (the card's own) and looping it where it is
# shorter. Prints the median wall time of nine runs of each (whole process,
# taking turns, each writing a fresh file), in seconds of sound per host
# second, and our speed against each of them.
# Skips when openmpt123, xmp or the shared module corpus is not there.
#
#   bash bench/render_against_openmpt.sh [build/intro] [SONG.mod ...]
set -euo pipefail
intro=${1:-build/intro}
shift || true
songs=("$@")
if [[ ${#songs[@]} -eq 0 ]]; then
  for folder in ../shared/corpus/mods ../../shared/corpus/mods; do
    if [[ -f "$folder/ckp_space_debris.mod" ]]; then
      # 4 channels (M.K.), 6 (6CHN) and 8 (8CHN).
      songs=("$folder/ckp_space_debris.mod" "$folder/hxc_BUD.mod" "$folder/mm_TestModFive.mod")
      break
    fi
  done
fi
if ! command -v openmpt123 >/dev/null || ! command -v xmp >/dev/null || [[ ${#songs[@]} -eq 0 ]]; then
  echo "render against openmpt123 and xmp: skipped (needs both and the module corpus)"
  exit 0
fi
for song in "${songs[@]}"; do
  if [[ ! -f "$song" ]]; then
    echo "render against openmpt123 and xmp: skipped ($song is missing)"
    exit 0
  fi
done
runs=9
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The wall time of one run of a command, in seconds. The file named first
# is removed before the run, outside the timing, so that every run writes a
# fresh file and none pays for freeing the blocks of the one it replaces.
run_seconds() {
  local output=$1
  shift
  rm -f "$output"
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | sed -n "$(((runs + 1) / 2))p"; }

render() {
  local song=$1 seconds=$2
  # openmpt123 writes its render beside the module: give it a copy.
  cp "$song" "$work/song.mod"
  local intro_times=() openmpt_times=() xmp_times=()
  # The three take turns, so that a busy spell on the machine falls on all.
  for _ in $(seq "$runs"); do
    intro_times+=("$(run_seconds "$work/intro.wav" "$intro" --headless --port 2 \
      --module "$work/song.mod" --seconds "$seconds" --wav "$work/intro.wav")")
    openmpt_times+=("$(run_seconds "$work/song.mod.wav" openmpt123 --render --filter 2 \
      --no-float --samplerate 48000 --repeat -1 --end-time "$seconds" --force --quiet \
      "$work/song.mod")")
    xmp_times+=("$(run_seconds "$work/xmp.wav" xmp --quiet --loop -i linear -f 48000 \
      -t "$seconds" -o "$work/xmp.wav" "$work/song.mod")")
  done
  awk -v name="$(basename "$song")" -v s="$seconds" -v i="$(median "${intro_times[@]}")" \
    -v o="$(median "${openmpt_times[@]}")" -v x="$(median "${xmp_times[@]}")" 'BEGIN {
    printf "%s, %s s:\n", name, s
    printf "  intro headless --wav:   %6.3f s  %5.0f s of sound per second\n", i, s / i
    printf "  openmpt123 --filter 2:  %6.3f s  %5.0f s of sound per second\n", o, s / o
    printf "  xmp -i linear:          %6.3f s  %5.0f s of sound per second\n", x, s / x
    printf "  intro / openmpt123 speed: %5.2f (target at least 2)\n", o / i
    printf "  intro / xmp speed:        %5.2f (target at least 1.5)\n", x / i
  }'
}

printf 'renders to 16-bit stereo WAV at 48000 Hz (median of %s interleaved runs, each writing a fresh file)\n' "$runs"
for song in "${songs[@]}"; do
  for seconds in 60 180; do render "$song" "$seconds"; done
done
