#!/usr/bin/env bash
# Installs every package the build, the tools and the tests use (Debian 12).
# Idempotent: when everything is present it checks and exits quietly.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libsdl2-dev libx11-dev libpng-dev libfreetype-dev zlib1g-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  console-setup-linux
  fonts-bebas-neue fonts-league-spartan fonts-dejavu-core
  openmpt123 xmp sox libfftw3-dev
  ffmpeg
  nasm dosbox xdotool openbox
  clang libclang-rt-14-dev
  emscripten nodejs chromium
  help2man dpkg-dev zip
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# Debian's npm, unless the installed Node.js brings its own.
if ! command -v npm >/dev/null; then missing+=(npm); fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The web page's browser test drives Chromium with playwright-core, pinned by
# package-lock.json.
cd "$(dirname "$0")/.."
if [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi
