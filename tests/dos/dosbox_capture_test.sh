#!/usr/bin/env bash
# The DOS program's pictures in DOSBox against the stand-in PC's: DOSBox
# runs in a virtual X display, its capture key pressed every 0.4 s, through
# the first pass of the show cycle; every scene whose pictures do not depend
# on timing (the title, the three text pages, the moire and the gears; not
# the digits scene, which runs unpaced) must be matched pixel for pixel by at
# least one capture of the stand-in's frames; and the sound DOSBox made, in
# its own wave capture (taken in emulated time, with no sound played on the
# host), must follow the stand-in's music.
#   dosbox_capture_test.sh BIRTHDAY.EXE quibbart.mod INTRO FRAME_MATCH SOUND_MATCH HELPER_DIR
# DOSBOX_TEST_KEEP=1 keeps the captures and frames, and says where.
set -euo pipefail
program=$1 module=$2 intro=$3 frame_match=$4 sound_match=$5 helpers=$6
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

# The stand-in's frames and sound, and where its scenes begin (the video mode
# sets: start-up, title, digits, text page 1, moire, text page 2, gears, text
# page 3, digits again).
"$intro" --headless --port 2 --seconds 120 --trace "$work/trace.jsonl" --frames "$work/frames" \
  --wav "$work/standin.wav" \
  > /dev/null
mapfile -t starts < <(grep '"mode_set"' "$work/trace.jsonl" | sed 's/.*"frame": \([0-9]*\).*/\1/')
scenes=("title:${starts[1]}:$((starts[2] - 1))" "text_page_1:${starts[3]}:$((starts[4] - 1))"
        "moire:${starts[4]}:$((starts[5] - 1))" "text_page_2:${starts[5]}:$((starts[6] - 1))"
        "gears:${starts[6]}:$((starts[7] - 1))" "text_page_3:${starts[7]}:$((starts[8] - 1))")
echo "stand-in scenes: ${scenes[*]}"

# DOSBox, until a space ends the show in the third text page. The batch says
# when it waits at the pause, before the show, for the wave capture to start.
show_seconds=112
drive=$work/drive
mkdir -p "$drive" "$work/capture"
cp "$program" "$helpers/KEYS.COM" "$drive/"
cp "$module" "$drive/quibbart.mod"
printf '%s\r\n' '@echo off' 'echo waiting> WAITING.TXT' 'pause' \
  "KEYS 2 $((show_seconds * 182 / 10))" 'BIRTHDAY' 'exit' > "$drive/RUN.BAT"
write_dosbox_config "$work/dosbox.conf" 2 "$work/capture" 50000 nosound

start_dosbox_in_window "$work" "$drive" || exit 1
capture_sound_from_the_pause "$work" "$drive" || exit 1
# A picture every 0.4 s until DOSBox has finished, which takes longer than
# the show on a busy machine; DOSBox ends the wave capture when it exits.
deadline=$((SECONDS + 600))
while kill -0 "$dosbox" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
  press_key "$dosbox_window" ctrl+F5 > /dev/null 2>&1 || true
  sleep 0.4
done
kill -0 "$dosbox" 2>/dev/null && { echo "DOSBox did not finish in 600 s"; exit 1; }
wait "$dosbox" || { echo "DOSBox failed"; tail "$work/dosbox.log"; exit 1; }

shopt -s nullglob
captures=("$work"/capture/*.png)
sounds=("$work"/capture/*.wav)
[ ${#sounds[@]} -eq 1 ] || { echo "DOSBox made ${#sounds[@]} wave captures"; exit 1; }
echo "${#captures[@]} DOSBox captures"
status=0
"$frame_match" "$work/frames" "${scenes[@]}" -- "${captures[@]}" > "$work/matches.txt" || status=1
grep -v "no capture" "$work/matches.txt" | cut -d: -f1 | sort | uniq -c | sed 's/$/ captures match/'
grep "no capture" "$work/matches.txt" || true
# The music: DOSBox's sound follows the stand-in's.
"$sound_match" "$work/standin.wav" "${sounds[0]}" || { echo "DOSBox did not play the music"; status=1; }
exit $status
