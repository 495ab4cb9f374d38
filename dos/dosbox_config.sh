# Writes a DOSBox 0.74 configuration for the DOS program: a VGA machine,
# the card switched on at the base port the menu digit chooses, no other
# sound device, and a fixed speed.
#   write_dosbox_config FILE DIGIT CAPTURE_DIR CYCLES
write_dosbox_config() {
  local file=$1 digit=$2 captures=$3 cycles=$4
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
