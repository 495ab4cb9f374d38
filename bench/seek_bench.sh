#!/usr/bin/env bash
# Seeks in the real window host, as a user would press the keys, and prints
# how long each took (from the key to its frame on the screen: median and
# worst of 20) and how smoothly the second after each went: pictures
# dropped and sound underruns. Targets: at most 100 ms; 0 dropped, 0
# underruns. The window goes to a private Xvfb, the sound to SDL's disk
# driver, which plays it into a temporary file in real time.
# Usage: bench/seek_bench.sh [build/intro]
set -euo pipefail
cd "$(dirname "$0")/.."
intro=$(realpath "${1:-build/intro}")
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || {
  echo "seek_bench: needs Xvfb and xdotool" >&2
  exit 1
}

source bench/private_xvfb.sh
start_private_xvfb "$work"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"

"$intro" --port 2 --seconds 600 --report "$work/report.json" 2>"$work/stderr" &
intro_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name "birthday intro" | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
sleep 1
# 20 seeks within the first pass (the title to the end of page3, 111 s),
# each followed by a second and a half of playing: every scene's start in
# turn, back to the title, then 10 s on at a time to the pass's end and back.
keys=(F8 F8 F8 F8 F8 F8 F7 Home F6 F6 F6 F6 F6 F6 F6 F6 F5 F5 F5 F5)
for key in "${keys[@]}"; do
  xdotool key --window "$window" "$key"
  sleep 1.5
done
xdotool key --window "$window" Escape
wait "$intro_pid" || {
  echo "seek_bench: the run failed:" >&2
  cat "$work/stderr" >&2
  exit 1
}

window_entry=$(grep '"window"' "$work/report.json")
field() { sed -n "s/.*\"$1\": \([^,}]*\).*/\1/p" <<<"$window_entry"; }
echo "seek_bench: ${#keys[@]} seeks in a window (Xvfb $DISPLAY), sound to SDL's disk driver"
echo "  seeks                 $(field seeks)"
echo "  seek latency median   $(field seek_ms_median) ms"
echo "  seek latency worst    $(field seek_ms_max) ms"
echo "  dropped after seeks   $(field dropped_after_seeks)"
echo "  underruns after seeks $(field underruns_after_seeks)"
echo "  frames presented      $(field frames_presented), dropped $(field frames_dropped)," \
  "underruns $(field audio_underruns)"
if awk -v worst="$(field seek_ms_max)" 'BEGIN { exit !(worst <= 100) }' &&
  [ "$(field dropped_after_seeks)" = 0 ] && [ "$(field underruns_after_seeks)" = 0 ]; then
  echo "  target (<= 100 ms, 0 dropped, 0 underruns after a seek): met"
else
  echo "  target (<= 100 ms, 0 dropped, 0 underruns after a seek): missed"
fi
