#!/usr/bin/env bash
# The Debian package: made by cpack, named by the release, its run-time
# dependencies declared (ffmpeg's codec libraries only recommended, for the
# video plugin), unpacked into a scratch root and run from there; made again
# a second later, it is the same bytes, every file dated the commit's time.
#   deb_test.sh BUILD_DIR VERSION WITH_DOS(yes|no) WORK_DIR
# Exits 77 (skipped) without dpkg-deb or dpkg-shlibdeps.
set -euo pipefail
build=$1 version=$2 with_dos=$3 work=$4
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v $tool > /dev/null || { echo "skipped: no $tool (dpkg-dev)"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work"
(cd "$build" && cpack -G DEB -B "$work" -D CPACK_OUTPUT_FILE_PREFIX="$work" > "$work/cpack.log")
package=$work/birthday-intro_${version}_amd64.deb
[ -f "$package" ] || { echo "FAIL: no $(basename "$package"): $(ls "$work")"; exit 1; }

failed=0
fail() { echo "FAIL: $*"; failed=1; }
sleep 1
(cd "$build" && cpack -G DEB -B "$work/again" -D CPACK_OUTPUT_FILE_PREFIX="$work/again" > "$work/cpack-again.log")
cmp -s "$package" "$work/again/$(basename "$package")" || fail "two packages of one build differ"
commit_time=${SOURCE_DATE_EPOCH:-$(git -C "$(dirname "$0")" log -1 --format=%ct)}
dates=$(dpkg-deb --fsys-tarfile "$package" | TZ=UTC tar -tv --full-time | awk '{ print $4 " " $5 }' | sort -u)
[ "$dates" == "$(date -u -d "@$commit_time" '+%Y-%m-%d %H:%M:%S')" ] ||
  fail "the package's files are dated $(echo $dates), not the commit's time"
field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" == birthday-intro ] || fail "Package: $(field Package)"
[ "$(field Version)" == "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" == amd64 ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends) recommends=$(field Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
# What every run needs, and what only the video plugin needs.
for name in libsdl2-2.0-0 libpng16-16 libc6; do
  [[ ", $depends," == *", $name ("* ]] || fail "Depends lacks $name"
done
for name in libavcodec59 libavformat59 libswscale6 libswresample4 libavutil57; do
  [[ ", $recommends," == *", $name ("* ]] || fail "Recommends lacks $name"
  [[ ", $depends," != *", $name ("* ]] || fail "Depends names $name, which only the video needs"
done

dpkg-deb -x "$package" "$work/root"
# Installed at /usr, with nothing outside it.
[ "$(cd "$work/root" && find . -mindepth 1 -maxdepth 1 -printf '%P\n')" == usr ] ||
  fail "the package installs outside /usr"
for binary in bin/birthday-intro lib/birthday-intro/libintro_video.so; do
  sections=$(readelf -S "$work/root/usr/$binary")
  [[ $sections != *.debug_info* ]] || fail "$binary is not stripped"
done
bash "$(dirname "$0")/check_installed.sh" "$work/root/usr" "$version" "$with_dos" "$work" || failed=1
exit $failed
