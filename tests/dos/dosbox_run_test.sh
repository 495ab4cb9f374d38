#!/usr/bin/env bash
# The DOS program in DOSBox, headless: the face checks pass on the emulated
# machine; the intro prints the menu, takes the digit, runs the show until
# a key, and returns to the prompt with the timer, its vector, text mode and
# the keyboard buffer as they were before it.
#   dosbox_run_test.sh BIRTHDAY.EXE quibbart.mod FACECHK.EXE HELPER_DIR
set -euo pipefail
program=$1 module=$2 face_check=$3 helpers=$4
source "$(dirname "$0")/../../dos/dosbox_config.sh"

if ! command -v dosbox >/dev/null; then
  echo "dosbox is not installed: skipped"
  exit 77
fi

show_seconds=20
ticks=$((show_seconds * 182 / 10))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drive=$work/drive
mkdir -p "$drive" "$work/capture"
cp "$program" "$face_check" "$helpers/KEYS.COM" "$helpers/CHECK.COM" "$drive/"
cp "$module" "$drive/quibbart.mod"
printf '%s\r\n' '@echo off' 'FACECHK > FACE.TXT' 'CHECK > BEFORE.TXT' "KEYS 2 $ticks" \
  'BIRTHDAY > MENU.TXT' 'CHECK > AFTER.TXT' 'exit' > "$drive/RUN.BAT"
write_dosbox_config "$work/dosbox.conf" 2 "$work/capture" 20000

run_dosbox_batch "$work" "$drive" $show_seconds || exit 1

failed=0
fail() { echo "FAIL: $*"; failed=1; }

cat "$drive/FACE.TXT"
grep -q "^face checks done" "$drive/FACE.TXT" || fail "the face checks did not finish"
! grep -q "^FAIL" "$drive/FACE.TXT" || fail "a face check failed"

menu=$'Select GUS-port\r\n---------------\r\n1...210h\r\n2...220h\r\n3...230h\r\n4...240h\r\n5...250h\r\n6...260h\r\n7...270h\r\n8...280h\r\n'
[ "$(cat "$drive/MENU.TXT")" == "${menu%$'\n'}" ] || fail "the menu reads: $(od -c "$drive/MENU.TXT" | head -3)"

[ -f "$drive/AFTER.TXT" ] || fail "the program did not return to the prompt"
echo "before:"; cat "$drive/BEFORE.TXT"
echo "after:"; cat "$drive/AFTER.TXT"
cmp -s "$drive/BEFORE.TXT" "$drive/AFTER.TXT" || fail "the machine differs after the program"
for line in "timer rate BIOS" "video mode 03" "keys waiting no"; do
  grep -q "^$line" "$drive/AFTER.TXT" || fail "after the program: not \"$line\""
done
exit $failed
