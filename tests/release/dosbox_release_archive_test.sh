#!/usr/bin/env bash
# The DOS release archive unpacked into a DOSBox drive: the program runs
# from it, prints the menu, takes the digit, starts the show, ends it at a
# key and returns to the prompt in text mode, the timer as it was. DOSBox
# reads the archive's own DOSBOX.CONF, with only the test's speed, capture
# folder and sound output added.
#   dosbox_release_archive_test.sh ARCHIVE HELPER_DIR WORK_DIR
# Exits 77 (skipped) without DOSBox.
set -euo pipefail
archive=$1 helpers=$2 work=$3
source "$(dirname "$0")/../../dos/dosbox_config.sh"
if ! command -v dosbox > /dev/null; then
  echo "dosbox is not installed: skipped"
  exit 77
fi

show_seconds=6
rm -rf "$work"
drive=$work/drive
mkdir -p "$drive" "$work/capture"
(cd "$drive" && cmake -E tar xf "$archive")
cp "$helpers/KEYS.COM" "$helpers/CHECK.COM" "$helpers/MODES.COM" "$drive/"
printf '%s\r\n' '@echo off' 'MODES' 'CHECK > BEFORE.TXT' "KEYS 2 $((show_seconds * 182 / 10))" \
  'BIRTHDAY > MENU.TXT' 'CHECK > AFTER.TXT' 'MODES > MODES.TXT' 'exit' > "$drive/RUN.BAT"
# The archive's settings, then the test's: where a section comes again,
# DOSBox takes its later values.
{ cat "$drive/DOSBOX.CONF"
  printf '%s\n' '[dosbox]' "captures=$work/capture" '[cpu]' 'cycles=fixed 20000' \
    '[mixer]' 'rate=44100'; } > "$work/dosbox.conf"
run_dosbox_batch "$work" "$drive" $show_seconds || exit 1

failed=0
fail() { echo "FAIL: $*"; failed=1; }
menu=$'Select GUS-port\r\n---------------\r\n1...210h\r\n2...220h\r\n3...230h\r\n4...240h\r\n5...250h\r\n6...260h\r\n7...270h\r\n8...280h\r\n'
[ "$(cat "$drive/MENU.TXT")" == "${menu%$'\n'}" ] || fail "the menu reads: $(od -c "$drive/MENU.TXT" | head -3)"
[ -f "$drive/AFTER.TXT" ] || fail "the program did not return to the prompt"
cmp -s "$drive/BEFORE.TXT" "$drive/AFTER.TXT" || fail "the machine differs after the program"
grep -q "^video mode 03" "$drive/AFTER.TXT" || fail "not in text mode after the program"
# The show ran: 0Dh while it builds its tables, 13h for the title, then
# back to text mode at the key.
modes=$(tr -d '\r' < "$drive/MODES.TXT" | awk '{ printf "%s ", $2 }')
[ "$modes" == "0D 13 03 " ] || fail "the mode sets were: $modes"
exit $failed
