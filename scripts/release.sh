#!/usr/bin/env bash
# Builds everything a release hands out, into build/release/:
#
#   birthday-VERSION-dos.zip        BIRTHDAY.EXE, QUIBBART.MOD, FILE_ID.DIZ, BIRTHDAY.NFO,
#                                   DOSBOX.CONF, licences
#   birthday-VERSION.mp4            the first pass of the show at 1600x1200
#   birthday-VERSION-web.zip        the web page's static files, for any web server
#   birthday-intro_VERSION_amd64.deb  the Debian package
#   SHA256SUMS                      their checksums
#
#   scripts/release.sh [--video-seconds T]
#
# VERSION is the project's (CMakeLists.txt). The archives and the package
# are the same bytes from every build of one commit: their files are dated
# the commit's time (SOURCE_DATE_EPOCH), in a fixed order, owned by root.
# --video-seconds makes a shorter video, for trying the script out: that
# trial goes into build/release-trial/ instead, its video named by its length
# (birthday-VERSION-Ts.mp4), and leaves build/release/ as it was.
set -euo pipefail
cd "$(dirname "$0")/.."

video_seconds=112.5 trial=no
while [ $# -gt 0 ]; do
  case $1 in
    --video-seconds) [ $# -ge 2 ] || { echo "usage: $0 [--video-seconds T]" >&2; exit 2; }
                     video_seconds=$2 trial=yes; shift 2 ;;
    *) echo "usage: $0 [--video-seconds T]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
export SOURCE_DATE_EPOCH
# The DOS archive and the man page are built with everything else, dated
# this commit.
bash scripts/build.sh
version=$(build/intro --version | head -1 | cut -d' ' -f2)
dos_archive=build/release/birthday-$version-dos.zip
[ -f "$dos_archive" ] ||
  { echo "the DOS archive was not built (see cmake's output for BIRTHDAY.EXE)" >&2; exit 1; }
echo "release $version: $(build/intro --version | tail -1)" >&2

video=birthday-$version.mp4
release=build/release
if [ $trial == yes ]; then
  release=build/release-trial video=birthday-$version-${video_seconds}s.mp4
  rm -rf "$release"
  mkdir -p "$release"
  cp "$dos_archive" "$release/"
fi
# Only this release's files in the folder.
find "$release" -maxdepth 1 -type f ! -name "birthday-$version-dos.zip" -delete

echo "the Debian package" >&2
out=$PWD/$release
(cd build && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$out" >/dev/null)

echo "the video: the first pass (${video_seconds} s of the show)" >&2
build/intro --headless --key-at 1:2 --seconds "$video_seconds" --video "$release/$video" >/dev/null

echo "the web page" >&2
ART_CONVERT="$PWD/build/tools/art/art_convert" bash scripts/build-web.sh >/dev/null
cmake -DWEB_DIR=build-web -DOUTPUT="$release/birthday-$version-web.zip" -DSOURCE_DIR="$PWD" \
  -P packaging/web_archive.cmake

(cd "$release" && sha256sum "birthday-$version-dos.zip" "$video" \
  "birthday-$version-web.zip" "birthday-intro_${version}_amd64.deb" > SHA256SUMS)
ls -l "$release"
