#!/usr/bin/env bash
# How closely the intro plays real songs, against openmpt123 and xmp.
#
# Renders each module with the intro (headless, --wav), with openmpt123 and
# with xmp (both with linear interpolation, looping as the intro's player
# does), all at 48000 Hz stereo, and prints for each song the onset and
# chroma agreement of our render and of xmp's with openmpt123's (see
# tools/songcompare), then the means. A song where we agree less than xmp
# does, by more than 0.05 in either measure, is marked with "<".
#
# The middle columns compare the intro and openmpt123 playing a copy of the
# song whose tempos are multiples of 5 (tools/songcompare/whole_ticks): the
# intro plays a tempo T at floor(2T / 5) ticks a second, the others at
# 2T / 5, and the copy shows what differs besides that rounding. The copies
# are written to the scratch folder only.
#
#   bash bench/compare_songs.sh [--build DIR] [--seconds T] [--jobs N] [--keep DIR] [SONG.mod...]
#
# Without songs it plays every real song of the shared corpus (class "song"
# in its MANIFEST.md), read where it lies. Skips when a player or the
# corpus is missing.
set -euo pipefail
build=build
seconds=120
jobs=4
keep=""
songs=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -*) echo "compare_songs: unknown option $1" >&2; exit 2 ;;
    *) songs+=("$1"); shift ;;
  esac
done

intro=$build/intro
compare=$build/tools/songcompare/song_compare
whole_ticks=$build/tools/songcompare/whole_ticks
for tool in openmpt123 xmp; do
  if ! command -v $tool >/dev/null; then
    echo "compare songs: skipped (needs $tool; scripts/install-deps.sh installs it)"
    exit 0
  fi
done
for tool in "$intro" "$compare" "$whole_ticks"; do
  if [[ ! -x $tool ]]; then
    echo "compare_songs: build $tool first" >&2
    exit 2
  fi
done
intro=$(realpath "$intro")
compare=$(realpath "$compare")
whole_ticks=$(realpath "$whole_ticks")

if [[ ${#songs[@]} -eq 0 ]]; then
  corpus=""
  root=$(dirname "$0")/..
  for folder in "$root/../shared/corpus/mods" "$root/../../shared/corpus/mods"; do
    if [[ -f $folder/MANIFEST.md ]]; then corpus=$folder; break; fi
  done
  if [[ -z $corpus ]]; then
    echo "compare songs: skipped (the module corpus is not there)"
    exit 0
  fi
  # Rows of the manifest's tables whose class column starts with "song".
  mapfile -t songs < <(awk -F'|' -v dir="$corpus" '
    $10 ~ /^ *song/ { name = $2; gsub(/[ `]/, "", name); print dir "/" name }' "$corpus/MANIFEST.md")
fi

for song in "${songs[@]}"; do
  if [[ ! -f $song ]]; then
    echo "compare_songs: $song: no such file" >&2
    exit 2
  fi
done

work=${keep:-$(mktemp -d)}
mkdir -p "$work"
[[ -n $keep ]] || trap 'rm -rf "$work"' EXIT

# The intro's music starts after the port menu and the module's upload: it
# renders longer so that its music covers the others' whole length.
intro_seconds=$((seconds + 20))
render_ours() {
  "$intro" --headless --port 2 --module "$1" --seconds "$intro_seconds" --wav "$2" \
    >/dev/null 2>&1 || true
}
render_openmpt() {
  openmpt123 --batch --output "$2" --samplerate 48000 --channels 2 --no-float --filter 2 \
    --repeat -1 --end-time "$seconds" --force --quiet "$1" >/dev/null 2>&1 || true
}
render_one() {
  local song=$1 out=$2
  mkdir -p "$out"
  render_ours "$song" "$out/ours.wav"
  render_openmpt "$song" "$out/openmpt.wav"
  xmp --quiet --output-file "$out/xmp.wav" --frequency 48000 --interpolation linear --loop \
    --time "$seconds" "$song" >/dev/null 2>&1 || true
  "$whole_ticks" "$song" "$out/whole_ticks.mod" >/dev/null 2>&1 || true
  render_ours "$out/whole_ticks.mod" "$out/ours_whole_ticks.wav"
  render_openmpt "$out/whole_ticks.mod" "$out/openmpt_whole_ticks.wav"
  (cd "$out" && "$compare" openmpt.wav ours.wav xmp.wav > agreement.txt 2>&1
    "$compare" openmpt_whole_ticks.wav ours_whole_ticks.wav >> agreement.txt 2>&1) || true
}
export -f render_ours render_openmpt render_one
export intro compare whole_ticks intro_seconds seconds

index=0
for song in "${songs[@]}"; do
  index=$((index + 1))
  printf '%s\0%s\0' "$song" "$work/$(printf '%03d' $index)"
done | xargs -0 -n 2 -P "$jobs" bash -c 'render_one "$0" "$1"'

printf 'agreement with openmpt123 over %s s of each song (5 s windows)\n' "$seconds"
printf '%-36s %15s %15s %15s\n' "" "ours" "ours, whole" "xmp"
printf '%-36s %7s %7s %7s %7s %7s %7s\n' song onset chroma onset chroma onset chroma
index=0
for song in "${songs[@]}"; do
  index=$((index + 1))
  printf '%s\t%s\n' "$(basename "$song")" "$work/$(printf '%03d' $index)/agreement.txt"
done | awk -F'\t' '
  function field(line, name,   n, parts, i) {
    n = split(line, parts, "\t")
    for (i = 1; i <= n; ++i) if (index(parts[i], name " ") == 1) return substr(parts[i], length(name) + 2)
    return ""
  }
  {
    song = $1; ours = ""; whole = ""; theirs = ""
    while ((getline line < $2) > 0) {
      if (line ~ /^ours.wav\t/) ours = line
      if (line ~ /^ours_whole_ticks.wav\t/) whole = line
      if (line ~ /^xmp.wav\t/) theirs = line
    }
    close($2)
    if (ours == "" || whole == "" || theirs == "") { printf "%-36s   (a render failed)\n", song; next }
    oo = field(ours, "onset"); oc = field(ours, "chroma")
    wo = field(whole, "onset"); wc = field(whole, "chroma")
    xo = field(theirs, "onset"); xc = field(theirs, "chroma")
    mark = (oo < xo - 0.05 || oc < xc - 0.05) ? "  <" : ""
    printf "%-36s %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f%s\n", song, oo, oc, wo, wc, xo, xc, mark
    n += 1; so += oo; sc += oc; swo += wo; swc += wc; sxo += xo; sxc += xc
  }
  END {
    if (n) printf "%-36s %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f\n", "mean of " n " songs", \
      so / n, sc / n, swo / n, swc / n, sxo / n, sxc / n
  }'
