#!/usr/bin/env bash
# The card scenarios in DOSBox and on the stand-in PC: DOSBox's sound is its
# own wave capture (16-bit stereo at 44.1 kHz), taken in emulated time with
# no sound played on the host, so that the host's load cannot change it; the
# stand-in's comes from its card's DAC; card_compare measures both scene by
# scene.
#   dosbox_card_test.sh CARDSCN.EXE CARD_SCENARIOS_HOST CARD_COMPARE
# DOSBOX_TEST_KEEP=1 keeps both recordings, and says where.
set -euo pipefail
program=$1 host=$2 compare=$3
source "$(dirname "$0")/../../dos/dosbox_config.sh"

for tool in dosbox Xvfb xdotool; do
  if ! command -v $tool >/dev/null; then
    echo "$tool is not installed: skipped"
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  stop_processes "${pids[@]}"
  if [ -n "${DOSBOX_TEST_KEEP:-}" ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
drive=$work/drive
mkdir -p "$drive" "$work/capture"
cp "$program" "$drive/CARDSCN.EXE"
# The batch says when it waits at the pause, before the scenarios, for the
# capture to start; DOSBox ends the capture when it exits.
printf '%s\r\n' '@echo off' 'echo waiting> WAITING.TXT' 'pause' 'CARDSCN > CARD.TXT' 'exit' \
  > "$drive/RUN.BAT"
write_dosbox_config "$work/dosbox.conf" 2 "$work/capture" 20000 nosound

start_dosbox_in_window "$work" "$drive" || exit 1
capture_sound_from_the_pause "$work" "$drive" || exit 1
wait_until 300 "the end of DOSBox's run" process_ended "$dosbox" ||
  { tail "$work/dosbox.log"; exit 1; }
wait "$dosbox" || { echo "DOSBox failed"; tail "$work/dosbox.log"; exit 1; }
grep -q "card scenarios done" "$drive/CARD.TXT" || { echo "CARDSCN did not finish"; exit 1; }
captures=("$work"/capture/*.wav)
[ ${#captures[@]} -eq 1 ] || { echo "DOSBox made ${#captures[@]} wave captures"; exit 1; }

"$host" "$work/ours.raw" > /dev/null
"$compare" "$work/ours.raw" "${captures[0]}"
