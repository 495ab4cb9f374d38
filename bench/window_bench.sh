#!/usr/bin/env bash
# Runs the real window host for 30 s of the show and prints how smoothly it
# went: pictures presented and dropped, sound underruns, the largest audio
# lead. Target: 0 dropped, 0 underruns. The window goes to a private Xvfb
# when there is one (else SDL's offscreen driver), the sound to SDL's disk
# driver, which plays it into a temporary file in real time.
# Usage: bench/window_bench.sh [build/intro] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
intro=${1:-build/intro}
seconds=${2:-30}
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
source bench/private_xvfb.sh

if command -v Xvfb >/dev/null; then
  start_private_xvfb "$work"
  video="Xvfb $DISPLAY"
else
  export SDL_VIDEODRIVER=offscreen
  video="SDL offscreen"
fi
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"

start=$(date +%s.%N)
"$intro" --port 2 --seconds "$seconds" --report "$work/report.json" 2>"$work/stderr" || {
  echo "window_bench: the run failed:" >&2
  cat "$work/stderr" >&2
  exit 1
}
end=$(date +%s.%N)

window=$(grep '"window"' "$work/report.json")
field() { sed -n "s/.*\"$1\": \([^,}]*\).*/\1/p" <<<"$window"; }
virtual=$(sed -n 's/.*"virtual_seconds": \([0-9.]*\).*/\1/p' "$work/report.json")
# The disk driver writes signed 16-bit stereo at 48000 Hz.
sound_bytes=$(stat -c %s "$SDL_DISKAUDIOFILE" 2>/dev/null || echo 0)

echo "window_bench: $seconds s of the show in a window ($video), sound to SDL's disk driver"
awk -v wall="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" -v virtual="$virtual" \
  -v sound="$sound_bytes" 'BEGIN {
    printf "  wall time            %.2f s for %.2f virtual s\n", wall, virtual
    printf "  sound played         %.2f s\n", sound / 192000
  }'
echo "  frames presented     $(field frames_presented)"
echo "  frames dropped       $(field frames_dropped)"
echo "  audio underruns      $(field audio_underruns)"
echo "  audio latency (max)  $(field audio_lead_max_ms) ms"
if [ "$(field frames_dropped)" = 0 ] && [ "$(field audio_underruns)" = 0 ]; then
  echo "  target (0 dropped, 0 underruns): met"
else
  echo "  target (0 dropped, 0 underruns): missed"
  grep -v CRITICAL "$work/stderr" >&2 || true
fi
