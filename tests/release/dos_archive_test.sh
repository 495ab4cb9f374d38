#!/usr/bin/env bash
# The DOS release archive: exactly its seven files, the program and module as
# built, FILE_ID.DIZ as boards want it (at most 10 lines of at most 45 plain
# ASCII characters) and BIRTHDAY.NFO, DOSBox's settings and the licences as
# DOS text (code page 437, CR LF, at most 80 columns); packed again from its
# own files, a second later, it is the same bytes.
#   dos_archive_test.sh ARCHIVE BIRTHDAY.EXE quibbart.mod VERSION WORK_DIR
set -euo pipefail
archive=$1 program=$2 module=$3 version=$4 work=$5
failed=0
fail() { echo "FAIL: $*"; failed=1; }

[ "$(basename "$archive")" == "birthday-$version-dos.zip" ] || fail "the archive is $archive"
rm -rf "$work"
mkdir -p "$work/files"
# A zip holds local times: read back in the zone it was packed in (UTC).
(cd "$work/files" && TZ=UTC cmake -E tar xf "$archive")
found=$(cd "$work/files" && find . -printf '%P\n' | sed '/^$/d' | sort | tr '\n' ' ')
[ "$found" == "BIRTHDAY.EXE BIRTHDAY.NFO DOSBOX.CONF FILE_ID.DIZ LICENSE.TXT QUIBBART.MOD THIRDPTY.TXT " ] ||
  fail "the archive holds: $found"
cmp -s "$program" "$work/files/BIRTHDAY.EXE" || fail "BIRTHDAY.EXE is not the program built"
cmp -s "$module" "$work/files/QUIBBART.MOD" || fail "QUIBBART.MOD is not the module built"

# dos_text FILE COLUMNS: CR LF ends and no other control character; at most
# COLUMNS bytes (code page 437: one a column) a line.
dos_text() {
  local file=$work/files/$1 columns=$2
  [ -s "$file" ] || { fail "$1 is empty"; return; }
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" == 0d0a ] || fail "$1 does not end a line"
  LC_ALL=C awk -v name="$1" -v columns="$columns" '
    !/\r$/ { print "FAIL: " name " line " NR " does not end with CR LF"; bad = 1 }
    { sub(/\r$/, "") }
    /[\000-\037\177]/ { print "FAIL: " name " line " NR " has a control character"; bad = 1 }
    length($0) > columns { print "FAIL: " name " line " NR " is " length($0) " columns"; bad = 1 }
    END { exit bad }' "$file" || failed=1
}
dos_text FILE_ID.DIZ 45
for file in BIRTHDAY.NFO DOSBOX.CONF LICENSE.TXT THIRDPTY.TXT; do
  dos_text $file 80
done
diz=$work/files/FILE_ID.DIZ
[ "$(wc -l < "$diz")" -le 10 ] || fail "FILE_ID.DIZ has $(wc -l < "$diz") lines"
! LC_ALL=C grep -q $'[\x80-\xff]' "$diz" || fail "FILE_ID.DIZ is not plain ASCII"
grep -q "v$version" "$diz" || fail "FILE_ID.DIZ does not name the release"

# The info file reads as code page 437 (its box lines are single bytes
# there, not UTF-8) and says what to do at the menu.
iconv -f CP437 -t UTF-8 "$work/files/BIRTHDAY.NFO" | tr -d '\r' > "$work/nfo.txt"
grep -q '╔═' "$work/nfo.txt" || fail "BIRTHDAY.NFO is not code page 437 text"
for text in "version $version" "Select GUS-port" "2...220h" "8...280h" "BIRTHDAY" "CREDITS" \
    "music" "386" "VGA" "Gravis UltraSound"; do
  grep -qF "$text" "$work/nfo.txt" || fail "BIRTHDAY.NFO does not say \"$text\""
done
grep -q "^MIT License" "$work/files/LICENSE.TXT" || fail "LICENSE.TXT is not the licence"
grep -q "SIL OPEN FONT LICENSE" "$work/files/THIRDPTY.TXT" || fail "THIRDPTY.TXT lacks the fonts' licence"
# Plain text about this archive: no Markdown, no file that is not in it.
third_party=$(tr -d '\r' < "$work/files/THIRDPTY.TXT")
for text in '**' '`' '.md' 'u_vga16' 'emscripten' 'intro.wasm' '.cpp'; do
  [[ $third_party != *"$text"* ]] || fail "THIRDPTY.TXT has \"$text\" in it"
done
# DOSBox's settings put the card where the menu's usual digit looks for it,
# with nothing else at that port.
settings=$(tr -d '\r' < "$work/files/DOSBOX.CONF" | sed '/^#/d')
for line in '[gus]' gus=true gusbase=220 '[sblaster]' sbtype=none; do
  grep -qxF "$line" <<< "$settings" || fail "DOSBOX.CONF lacks \"$line\""
done
grep -qF "DOSBOX.CONF" "$work/nfo.txt" || fail "BIRTHDAY.NFO does not name DOSBOX.CONF"

# Packed again from its own files, in its own order: the same bytes.
dated=$(stat -c %Y "$work/files/BIRTHDAY.EXE")
touch -d @0 "$work/files"/*
zipinfo -1 "$archive" > "$work/members"
SOURCE_DATE_EPOCH=$dated cmake -DOUTPUT="$work/again.zip" -DFOLDER="$work/files" "-DMEMBERS=$(paste -sd';' "$work/members")" \
  -DSOURCE_DIR="$(dirname "$0")/../.." -P "$(dirname "$0")/../../packaging/zip_archive.cmake"
cmp -s "$archive" "$work/again.zip" || fail "the archive packed again differs"
exit $failed
