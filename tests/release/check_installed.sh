#!/usr/bin/env bash
# Checks an installed intro under PREFIX: every file in its place, --version
# with the release and the commit, the man page, and a headless run of a few
# seconds from another folder, without --drive, with a video and a WAV: the
# program finds its plugin and its module relative to itself. The installed
# README and guides find every picture and page they link (a link out of
# docs/, into the source tree, excepted), and Debian's copyright file is there.
#   check_installed.sh PREFIX VERSION WITH_DOS(yes|no) WORK_DIR
# Prints "FAIL: ..." for each fault and exits 1 after any.
set -euo pipefail
prefix=$1 version=$2 with_dos=$3 work=$4
failed=0
fail() { echo "FAIL: $*"; failed=1; }

expected=(
  bin/birthday-intro
  lib/birthday-intro/libintro_video.so
  lib/birthday-intro/libintro_window.so
  share/birthday-intro/quibbart.mod
  share/doc/birthday-intro/CHANGELOG.md
  share/doc/birthday-intro/LICENSE
  share/doc/birthday-intro/README.md
  share/doc/birthday-intro/copyright
  share/doc/birthday-intro/docs/contact-sheet.png
  share/doc/birthday-intro/third-party/OFL-1.1.txt
  share/doc/birthday-intro/third-party/README.md
  share/doc/birthday-intro/third-party/bitstream-vera.txt
  share/doc/birthday-intro/third-party/emscripten.txt
  share/doc/birthday-intro/third-party/u_vga16.txt
  share/man/man1/birthday-intro.1
)
source_docs=$(cd "$(dirname "$0")/../.." && pwd)/docs
for page in "$source_docs"/*.md; do
  expected+=(share/doc/birthday-intro/docs/$(basename "$page"))
done
for picture in "$source_docs"/screenshots/*.png; do
  expected+=(share/doc/birthday-intro/docs/screenshots/$(basename "$picture"))
done
# The DOS program where the build could make it.
[ "$with_dos" == yes ] && expected+=(share/birthday-intro/BIRTHDAY.EXE)
found=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$found" == "$wanted" ] || fail "the installed files differ: $(diff <(echo "$wanted") <(echo "$found") | grep '^[<>]' | tr '\n' ' ')"
[ -x "$prefix/bin/birthday-intro" ] || fail "bin/birthday-intro is not executable"

docs=$prefix/share/doc/birthday-intro
for page in "$docs/README.md" "$docs"/docs/*.md; do
  folder=$(dirname "$page")
  for target in $(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//; s/#.*//' | sort -u); do
    case $target in ''|http*|mailto:*|../host/*|../pc/*|../intro/*|../tools/*|../tests/*|../bench/*) continue ;; esac
    [ -e "$folder/$target" ] || fail "${page#$docs/} links $target, which is not installed"
  done
done
head -1 "$docs/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in Debian's format"
grep -q '^License: Expat$' "$docs/copyright" || fail "the copyright file lacks the licence"

program=$prefix/bin/birthday-intro
shown=$("$program" --version) || fail "--version failed"
[[ $(head -1 <<< "$shown") == "birthday-intro $version" ]] || fail "--version says: $shown"
[[ $(tail -1 <<< "$shown") =~ ^built\ from\ git\ commit\ ([0-9a-f]{12}(-dirty)?|unknown)$ ]] ||
  fail "--version names no commit: $shown"
man_page=$prefix/share/man/man1/birthday-intro.1
grep -q '^\.TH BIRTHDAY-INTRO "1"' "$man_page" || fail "the man page has no title line"
grep -q "birthday-intro $version" "$man_page" || fail "the man page does not name the release"
grep -qF -- '\-\-video\-size' "$man_page" || fail "the man page lacks the options"
# man_section NAME: the lines of the man page's section NAME.
man_section() { awk -v name="$1" '/^\.SH / { on = ($0 == ".SH " name || $0 == ".SH \"" name "\"") ; next } on' "$man_page"; }
man_section OPTIONS | grep -qF -- '\-\-video\-size' || fail "the man page has no OPTIONS with the options"
! man_section DESCRIPTION | grep -qF -- '\-\-headless\fR' || fail "the man page lists options under DESCRIPTION"
[ "$(grep -c 'headless' <(man_section DESCRIPTION | grep -i '^runs\|^Runs'))" == 0 ] ||
  fail "the man page's DESCRIPTION repeats the help's summary"
! grep -q 'built from git commit' "$man_page" || fail "the man page names the commit it was built from"
for status in 1 2 3; do
  man_section "EXIT STATUS" | grep -qx "\.B $status" || fail "the man page's EXIT STATUS lacks $status"
done
for file in libintro_window.so libintro_video.so; do
  man_section FILES | grep -qF "$file" || fail "the man page's FILES lacks $file"
done

# From an empty folder, so that nothing is found by accident; a small video,
# to keep the encoder's threads from crowding other tests.
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "$program" --headless --port 2 \
    --seconds 3 --video "$work/show.mp4" --video-size 320x240 --wav "$work/show.wav" \
    > "$work/stdout.txt"; then
  fail "the installed program's run failed"
fi
grep -q '^Select GUS-port' "$work/stdout.txt" || fail "the run did not print the port menu"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/show.mp4" || echo 0)
streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$work/show.mp4" | sort | tr '\n' ' ')
awk -v d="$duration" 'BEGIN { exit !(d >= 2.9 && d <= 3.2) }' || fail "the video lasts ${duration} s"
[ "$streams" == "audio video " ] || fail "the video's streams: $streams"
# The module was found: the music plays (an intro without it runs silent).
peak=$(sox "$work/show.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.05) }' || fail "the run was silent (peak ${peak:-?}): no module"
exit $failed
