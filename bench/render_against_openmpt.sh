#!/usr/bin/env bash
# Real songs of 4, 6 and 8 channels rendered to a 16-bit stereo WAV at
# 48000 Hz, 60 s and 180 s of each, side by side in one run: the whole intro
# headless writing --wav, against openmpt123 and xmp rendering the same song
# with linear interpolation (the card's own) and looping it where it is
# shorter. Prints the medians of nine runs of each (whole process, taking
# turns, each writing a fresh file): the wall time, in seconds of sound per
# host second, and the processor time (user + system, every thread), and our
# lead over each of them in both. Then the same with the machine loaded: as
# many busy processes as processors spin beside every run (LOAD=quiet or
# LOAD=loaded runs only one of the two).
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
busy_pids=()
stop_load() {
  if [[ ${#busy_pids[@]} -gt 0 ]]; then
    kill "${busy_pids[@]}" 2>/dev/null || true
    wait "${busy_pids[@]}" 2>/dev/null || true
  fi
  busy_pids=()
}
trap 'stop_load; rm -rf "$work"' EXIT

# The wall time and the processor time (user + system) of one run of a
# command, in seconds, as "WALL CPU". The file named first is removed before
# the run, outside the timing, so that every run writes a fresh file and none
# pays for freeing the blocks of the one it replaces.
run_times() {
  local output=$1
  shift
  rm -f "$output"
  local TIMEFORMAT='%3R %3U %3S' times
  times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk '{ printf "%.3f %.3f", $1, $2 + $3 }' <<<"$times"
}
median() { printf '%s\n' "$@" | sort -g | sed -n "$(((runs + 1) / 2))p"; }

render() {
  local song=$1 seconds=$2
  # openmpt123 writes its render beside the module: give it a copy.
  cp "$song" "$work/song.mod"
  local wall=() cpu=() player times
  declare -A walls cpus
  # The three take turns, so that a busy spell on the machine falls on all.
  for _ in $(seq "$runs"); do
    for player in intro openmpt xmp; do
      case $player in
        intro) times=$(run_times "$work/intro.wav" "$intro" --headless --port 2 \
          --module "$work/song.mod" --seconds "$seconds" --wav "$work/intro.wav") ;;
        openmpt) times=$(run_times "$work/song.mod.wav" openmpt123 --render --filter 2 \
          --no-float --samplerate 48000 --repeat -1 --end-time "$seconds" --force --quiet \
          "$work/song.mod") ;;
        xmp) times=$(run_times "$work/xmp.wav" xmp --quiet --loop -i linear -f 48000 \
          -t "$seconds" -o "$work/xmp.wav" "$work/song.mod") ;;
      esac
      walls[$player]+="${times% *} "
      cpus[$player]+="${times#* } "
    done
  done
  for player in intro openmpt xmp; do
    # shellcheck disable=SC2086
    wall+=("$(median ${walls[$player]})")
    # shellcheck disable=SC2086
    cpu+=("$(median ${cpus[$player]})")
  done
  awk -v name="$(basename "$song")" -v s="$seconds" \
    -v i="${wall[0]}" -v o="${wall[1]}" -v x="${wall[2]}" \
    -v ic="${cpu[0]}" -v oc="${cpu[1]}" -v xc="${cpu[2]}" 'BEGIN {
    printf "%s, %s s:\n", name, s
    printf "  %-22s %9s %16s %11s\n", "", "wall", "s of sound per s", "processor"
    printf "  %-22s %7.3f s %16.0f %9.3f s\n", "intro headless --wav", i, s / i, ic
    printf "  %-22s %7.3f s %16.0f %9.3f s\n", "openmpt123 --filter 2", o, s / o, oc
    printf "  %-22s %7.3f s %16.0f %9.3f s\n", "xmp -i linear", x, s / x, xc
    printf "  lead over openmpt123: wall %5.2f (target at least 2), processor %5.2f (target at least 2)\n", o / i, oc / ic
    printf "  lead over xmp:        wall %5.2f (target at least 1.5), processor %5.2f (target at least 1.5)\n", x / i, xc / ic
  }'
}

pass() {
  local load=$1
  if [[ $load == loaded ]]; then
    for _ in $(seq "$(nproc)"); do
      bash -c 'while :; do :; done' &
      busy_pids+=($!)
    done
    printf '\nloaded: %s busy processes on %s processors beside every run\n' "$(nproc)" "$(nproc)"
  else
    printf '\nquiet\n'
  fi
  for song in "${songs[@]}"; do
    for seconds in 60 180; do render "$song" "$seconds"; done
  done
  stop_load
}

printf 'renders to 16-bit stereo WAV at 48000 Hz (median of %s interleaved runs, each writing a fresh file)\n' "$runs"
case ${LOAD:-both} in
  quiet) pass quiet ;;
  loaded) pass loaded ;;
  *) pass quiet && pass loaded ;;
esac
