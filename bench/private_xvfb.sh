# Sourced by the window benchmarks: start_private_xvfb FOLDER starts an Xvfb
# on a free display (its process in $xvfb_pid, for the caller's clean-up),
# waits until it is ready and exports its DISPLAY for SDL's X11 driver.
start_private_xvfb() {
  # Xvfb picks a free display and writes its number once it is ready.
  exec 3>"$1/display"
  Xvfb -displayfd 3 -noreset -screen 0 1600x1200x24 -nolisten tcp >"$1/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$1/display" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$1/display")"
  unset SDL_VIDEODRIVER
}
