#!/usr/bin/env bash
# Builds the web version and runs the page's browser tests against it: the
# page itself, its timeline, the page on a phone, the module coming after the
# menu, then the page without the network.
#   run_page_test.sh INTRO_EXECUTABLE ART_CONVERT WORK_DIR
# Exits 77 (skipped) when emscripten is not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v emcmake >/dev/null; then
  echo "skipped: emscripten is not installed"
  exit 77
fi
ART_CONVERT="$2" bash scripts/build-web.sh >/dev/null
status=0
node tests/web/page_test.mjs build-web "$1" "$3" || status=$?
# Skipped for want of Chromium or playwright-core: the other is too.
if [ "$status" -eq 77 ]; then exit 77; fi
node tests/web/timeline_page_test.mjs build-web "$1" "$3/timeline" || status=$((status | $?))
node tests/web/phone_test.mjs build-web "$1" "$3/phone" || status=$((status | $?))
node tests/web/module_later_test.mjs build-web "$1" "$3/module_later" || status=$((status | $?))
node tests/web/offline_test.mjs build-web "$1" "$3/offline" || status=$((status | $?))
exit "$status"
