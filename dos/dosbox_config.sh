# Writes a DOSBox 0.74 configuration for the DOS program: a VGA machine,
# the card switched on at the base port the menu digit chooses, no other
# sound device, and a fixed speed. With SOUND "nosound" DOSBox plays no sound
# on the host: its mixer then takes a fixed 44.1 samples per emulated
# millisecond, and its wave capture (Ctrl+F6) records the emulated machine's
# sound whatever the host's load, where SDL's audio callback, paced by the
# host's clock, would stretch, drop or pad the samples when DOSBox falls behind.
#   write_dosbox_config FILE DIGIT CAPTURE_DIR CYCLES [nosound]
write_dosbox_config() {
  local file=$1 digit=$2 captures=$3 cycles=$4 sound=${5:-}
  local nosound=false
  [ "$sound" = nosound ] && nosound=true
  cat > "$file" <<CONFIG
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
captures=$captures
[render]
frameskip=0
[cpu]
core=normal
cycles=fixed $cycles
[mixer]
nosound=$nosound
rate=44100
[gus]
gus=true
gusrate=44100
gusbase=2${digit}0
gusirq=5
gusdma=3
[sblaster]
sbtype=none
[speaker]
pcspeaker=false
tandy=off
disney=false
CONFIG
}

# Runs DRIVE/RUN.BAT in DOSBox without a window or sound, with the
# configuration WORK/dosbox.conf, DRIVE mounted as C:, its log in
# WORK/dosbox.log; gives up SECONDS + 60 s later. Fails, with the log's end,
# when DOSBox does not finish.
#   run_dosbox_batch WORK DRIVE SECONDS
run_dosbox_batch() {
  local work=$1 drive=$2 seconds=$3
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout $((seconds + 60)) \
    dosbox -conf "$work/dosbox.conf" -c "mount c $drive" -c "c:" -c "RUN.BAT" \
    > "$work/dosbox.log" 2>&1 || { echo "DOSBox did not finish"; tail "$work/dosbox.log"; return 1; }
}

# Checks COMMAND every 0.1 s until it succeeds; fails, saying that WHAT did
# not come, when SECONDS pass first or, with watched_pid set, when that
# process has ended.
#   wait_until SECONDS WHAT COMMAND [ARGUMENT...]
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ -n "${watched_pid:-}" ] && ! kill -0 "$watched_pid" 2>/dev/null; then
      echo "$what did not come: the process it was to come from has ended"
      return 1
    fi
    if [ $SECONDS -ge $deadline ]; then
      echo "$what did not come in $seconds s"
      return 1
    fi
    sleep 0.1
  done
}

# Starts a virtual X display of its own (its number in WORK/display) for
# DOSBox's window and the keys pressed into it, and waits until it answers;
# sets DISPLAY, and display_pid to the server's process. The server does not
# reset when its last client leaves: DOSBox, connecting during such a reset,
# could not open the display.
#   start_virtual_display WORK
start_virtual_display() {
  local work=$1
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset > /dev/null 2>&1 &
  display_pid=$!
  exec 3>&-
  local watched_pid=$display_pid
  wait_until 120 "the virtual display" test -s "$work/display" || return 1
  export DISPLAY=":$(cat "$work/display")"
  wait_until 120 "an answer from the virtual display" display_answers
}
display_answers() { xdotool getdisplaygeometry > /dev/null 2>&1; }

# Ends the processes PID... and waits until they have ended (killing what is
# left after 10 s): a display server that is still going away must not take
# the next one's display.
#   stop_processes [PID...]
stop_processes() {
  local pid
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# Whether PID has ended.
#   process_ended PID
process_ended() { ! kill -0 "$1" 2>/dev/null; }

# Sets dosbox_window to DOSBox's window in the virtual display, if there is one.
find_dosbox_window() {
  dosbox_window=$(xdotool search --class dosbox 2>/dev/null | head -1)
  [ -n "$dosbox_window" ]
}

# Presses KEY (xdotool's name for it) into WINDOW, as the keyboard would.
#   press_key WINDOW KEY
press_key() {
  timeout 60 xdotool windowfocus --sync "$1" key "$2"
}

# Starts DOSBox on DRIVE/RUN.BAT in a virtual display of its own, with
# WORK/dosbox.conf and its log in WORK/dosbox.log, whatever video driver the
# caller was given; sets dosbox (and watched_pid) to its process and adds it
# and the display's to pids.
#   start_dosbox_in_window WORK DRIVE
start_dosbox_in_window() {
  local work=$1 drive=$2
  start_virtual_display "$work" || return 1
  pids+=("$display_pid")
  env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    dosbox -conf "$work/dosbox.conf" -c "mount c $drive" -c "c:" -c "RUN.BAT" \
    > "$work/dosbox.log" 2>&1 &
  dosbox=$!
  pids=("$dosbox" "${pids[@]}")
  watched_pid=$dosbox
}

# Starts DOSBox's wave capture while its batch waits at a pause (the batch
# writes DRIVE/WAITING.TXT just before it), then lets the batch go on. No key
# comes before the batch has begun: DOSBox 0.74 can abort on a capture while
# it is still starting up. Fails with the log's end.
#   capture_sound_from_the_pause WORK DRIVE
capture_sound_from_the_pause() {
  local work=$1 drive=$2
  wait_until 300 "the pause before the program" test -s "$drive/WAITING.TXT" &&
    wait_until 60 "DOSBox's window" find_dosbox_window &&
    press_key "$dosbox_window" ctrl+F6 &&
    wait_until 60 "DOSBox's wave capture" wave_capture_begun "$work" &&
    press_key "$dosbox_window" space ||
    { tail "$work/dosbox.log"; return 1; }
}
wave_capture_begun() { compgen -G "$1/capture/*.wav" > /dev/null; }
