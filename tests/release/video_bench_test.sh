#!/usr/bin/env bash
# The video benchmark as scripts/bench.sh runs it, for one virtual second:
# it finds the writer and the show's drive from its own folder, prints a
# speed for each kind of video, and leaves no scratch folder behind; where
# it cannot start (no temporary folder), it says why and ends with status 1,
# not an abort.
#   video_bench_test.sh VIDEO_BENCH WORK_DIR
set -euo pipefail
bench=$1 work=$2
rm -rf "$work"
mkdir -p "$work/tmp"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

status=0
TMPDIR=$work/tmp "$bench" 1 > "$work/out" 2> "$work/err" || status=$?
cat "$work/out" "$work/err"
[ $status == 0 ] || fail "status $status"
for extension in mp4 mkv; do
  grep -Eq "^  \.$extension  the show: +[0-9.]*[1-9][0-9.]* \([0-9.]+ MB\) +every frame new: +[0-9.]*[1-9]" \
    "$work/out" || fail "no speeds for .$extension"
done
[ -z "$(ls -A "$work/tmp")" ] || fail "left behind: $(ls -A "$work/tmp")"

touch "$work/not-a-folder"
status=0
TMPDIR=$work/not-a-folder "$bench" 1 > /dev/null 2> "$work/err" || status=$?
[ $status == 1 ] || fail "status $status without a temporary folder: $(cat "$work/err")"
grep -q '^video_bench: ' "$work/err" || fail "no message without a temporary folder"

status=0
"$bench" soon > /dev/null 2> "$work/err" || status=$?
[ $status == 2 ] && grep -q '^usage: ' "$work/err" || fail "a bad length: status $status"
exit $failed
