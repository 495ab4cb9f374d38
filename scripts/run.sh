#!/usr/bin/env bash
# Installs what is needed, builds, and runs the intro: in a window when there
# is a display, otherwise headless for a minute with a few screenshots.
# Any arguments are passed on to the intro.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/intro "$@"
fi
mkdir -p shots
echo "no display: running headless for 60 virtual seconds; screenshots go to shots/" >&2
exec build/intro --headless --port 2 --seconds 60 \
  --screenshot 10:shots/menu.png --screenshot 1000:shots/title.png \
  --screenshot 3000:shots/show.png "$@"
