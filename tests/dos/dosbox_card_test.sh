#!/usr/bin/env bash
# The card scenarios in DOSBox and on the stand-in PC: DOSBox's sound comes
# from SDL's disk audio driver (16-bit stereo at 44.1 kHz, in real time), the
# stand-in's from its card's DAC; card_compare measures both scene by scene.
#   dosbox_card_test.sh CARDSCN.EXE CARD_SCENARIOS_HOST CARD_COMPARE
# DOSBOX_TEST_KEEP=1 keeps both recordings, and says where.
set -euo pipefail
program=$1 host=$2 compare=$3
source "$(dirname "$0")/../../dos/dosbox_config.sh"

if ! command -v dosbox >/dev/null; then
  echo "dosbox is not installed: skipped"
  exit 77
fi

work=$(mktemp -d)
cleanup() {
  if [ -n "${DOSBOX_TEST_KEEP:-}" ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
drive=$work/drive
mkdir -p "$drive" "$work/capture"
cp "$program" "$drive/CARDSCN.EXE"
printf '%s\r\n' '@echo off' 'CARDSCN > CARD.TXT' 'exit' > "$drive/RUN.BAT"
write_dosbox_config "$work/dosbox.conf" 2 "$work/capture" 20000

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/dosbox.raw" \
  SDL_DISKAUDIODELAY=23 timeout 120 \
  dosbox -conf "$work/dosbox.conf" -c "mount c $drive" -c "c:" -c "RUN.BAT" \
  > "$work/dosbox.log" 2>&1 || { echo "DOSBox did not finish"; tail "$work/dosbox.log"; exit 1; }
grep -q "card scenarios done" "$drive/CARD.TXT" || { echo "CARDSCN did not finish"; exit 1; }

"$host" "$work/ours.raw" > /dev/null
"$compare" "$work/ours.raw" "$work/dosbox.raw"
