#!/usr/bin/env bash
# Builds and runs the benchmarks, which print their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build/bench/show_bench
build/bench/gf1_bench
build/bench/scenes_bench
build/bench/vectors_bench
build/bench/moire_bench
build/bench/video_bench
bash bench/render_against_openmpt.sh build/intro
bash bench/window_bench.sh
bash bench/seek_bench.sh
# The web page in headless Chromium (where emscripten is installed).
if command -v emcmake >/dev/null; then
  bash scripts/build-web.sh >/dev/null
  node bench/web_bench.mjs build-web
fi
