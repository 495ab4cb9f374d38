#!/usr/bin/env bash
# The web archive: made from the web build (built or brought up to date
# first), unpacked into an empty folder, which is served to headless
# Chromium until the page shows its first picture and names the release
# (and opened as a file, to see it say that it must be served). The archive
# is made twice, a second apart, to the same bytes.
#   web_archive_test.sh ART_CONVERT VERSION WORK_DIR
# Exits 77 (skipped) without emscripten, Chromium or playwright-core.
set -euo pipefail
art_convert=$1 version=$2 work=$3
cd "$(dirname "$0")/../.."
if ! command -v emcmake > /dev/null; then
  echo "skipped: emscripten is not installed"
  exit 77
fi
ART_CONVERT="$art_convert" bash scripts/build-web.sh > /dev/null
rm -rf "$work"
mkdir -p "$work/site"
archive=$work/birthday-$version-web.zip
cmake -DWEB_DIR=build-web -DOUTPUT="$archive" -DSOURCE_DIR="$PWD" -P packaging/web_archive.cmake
sleep 1
again=$work/again/$(basename "$archive")
cmake -DWEB_DIR=build-web -DOUTPUT="$again" -DSOURCE_DIR="$PWD" -P packaging/web_archive.cmake
cmp "$archive" "$again" || { echo "FAIL: two web archives of one commit differ"; exit 1; }
(cd "$work/site" && cmake -E tar xf "$archive")
folder=$work/site/birthday-$version-web
failed=0
for file in README.txt index.html intro.js intro.wasm quibbart.mod LICENSE third-party/README.md \
    third-party/u_vga16.txt third-party/emscripten.txt manifest.webmanifest service_worker.js \
    icon-192.png icon-512.png index.html.br index.html.gz intro.wasm.br intro.wasm.gz \
    quibbart.mod.br quibbart.mod.gz; do
  [ -f "$folder/$file" ] || { echo "FAIL: the web archive lacks $file"; failed=1; }
done
grep -q "^    python3 -m http.server 8070$" "$folder/README.txt" ||
  { echo "FAIL: the web archive's README does not say how to serve it"; failed=1; }
grep -q "^birthday intro $version: the web page$" "$folder/README.txt" ||
  { echo "FAIL: the web archive's README does not name the release"; failed=1; }
# Each compressed file holds its original's bytes.
node -e "
  const { readFileSync } = require('node:fs');
  const { brotliDecompressSync, gunzipSync } = require('node:zlib');
  for (const packed of process.argv.slice(1)) {
    const unpack = packed.endsWith('.br') ? brotliDecompressSync : gunzipSync;
    if (!unpack(readFileSync(packed)).equals(readFileSync(packed.slice(0, -3)))) {
      console.log('FAIL: ' + packed + ' is not its original compressed');
      process.exitCode = 1;
    }
  }" "$folder"/*.br "$folder"/*.gz || failed=1
[ $failed == 0 ] || exit 1
exec node tests/release/web_archive_test.mjs "$folder" "$version"
