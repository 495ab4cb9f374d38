#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once in the normal
# build, once more with AddressSanitizer and UndefinedBehaviorSanitizer.
# Needs no display and no sound device.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# The DOS programs once more with CMake's default generator (Unix Makefiles),
# which, unlike Ninja, builds only the dependencies a target states.
cmake -S . -B build-make -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINTRO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-make -j "$(nproc)" --target dos_program dos_face_check >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir build --output-on-failure -j "$(nproc)"

echo "the same tests with AddressSanitizer and UndefinedBehaviorSanitizer" >&2
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINTRO_SANITIZE=ON -DINTRO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"

# A minute of fuzzing the module player, where clang is there.
bash scripts/fuzz.sh 60
