#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once in the normal
# build, once more with AddressSanitizer and UndefinedBehaviorSanitizer, then
# a minute of fuzzing the module player where clang is there; the C++
# sources' formatting is checked first. Needs no display and no sound
# device. Ends with one line that says what ran; a failure anywhere stops it
# with a non-zero status and says what failed.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "test.sh: FAILED: $*" >&2
  exit 1
}

# logged LOG WHAT COMMAND...: runs COMMAND with its output in LOG; shows the
# log's end and says WHAT failed when it fails.
logged() {
  local log=$1 what=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  if ! "$@" > "$log" 2>&1; then
    tail -n 200 "$log" >&2
    fail "$what (the whole log: $log)"
  fi
}

# built_already DIR: a second build of DIR does nothing (the version check
# runs every time, and rewrites its header only when the commit changed).
built_already() {
  local again
  again=$(cmake --build "$1" -j "$(nproc)" 2>&1) || { echo "$again" >&2; fail "the second build of $1"; }
  again=$(grep -v -E 'Built target |Re-checking globbed directories|Version .* and the commit being built|^ninja: no work to do' <<< "$again" || true)
  [ -z "$again" ] || { echo "$again" >&2; fail "a second build of $1 was not a no-op"; }
}

# run_tests DIR: every test of the build in DIR, in parallel; their output
# shown, and kept in DIR/test.log for the count.
run_tests() {
  if ! ctest --test-dir "$1" --output-on-failure -j "$(nproc)" 2>&1 | tee "$1/test.log"; then
    local failed
    failed=$(sed -n -E '/^The following tests FAILED:/,$ s/^[[:space:]]+[0-9]+ - (.*)$/\1/p' "$1/test.log" |
      paste -s -d ',' | sed 's/,/, /g')
    fail "tests in $1: ${failed:-see above}"
  fi
}

# counted DIR: "N" or "N (K skipped)" from ctest's summary in DIR/test.log.
counted() {
  local total skipped
  total=$(sed -n -E 's/^100% tests passed, 0 tests failed out of ([0-9]+)$/\1/p' "$1/test.log")
  [ -n "$total" ] || fail "no summary in $1/test.log"
  skipped=$(grep -c -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$1/test.log" || true)
  if [ "$skipped" -gt 0 ]; then echo "$total ($skipped skipped)"; else echo "$total"; fi
}

bash scripts/install-deps.sh || fail "installing the packages (scripts/install-deps.sh)"
# The C++ sources as the committed .clang-format lays them out.
unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 |
  sed -n -E 's/^([^:]+):[0-9]+:[0-9]+: (warning|error): .*/\1/p' | sort -u)
[ -z "$unformatted" ] ||
  fail "formatting: clang-format -i $(paste -s -d ' ' <<< "$unformatted")"
bash scripts/build.sh || fail "the build in build/ (scripts/build.sh)"
built_already build
# Everything once more with CMake's default generator (Unix Makefiles),
# which, unlike Ninja, sees a custom command's output only from the targets
# of its own folder.
echo "everything again with Unix Makefiles (its output in build-make/build.log)" >&2
logged build-make/build.log "the build in build-make/ with Unix Makefiles" \
  bash -c 'cmake -S . -B build-make -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
             -DINTRO_BUILD_BENCHMARKS=OFF && cmake --build build-make -j "$(nproc)"'
built_already build-make

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
run_tests build

echo "the same tests with AddressSanitizer and UndefinedBehaviorSanitizer" >&2
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINTRO_SANITIZE=ON -DINTRO_BUILD_BENCHMARKS=OFF > /dev/null ||
  fail "configuring build-sanitize/"
cmake --build build-sanitize || fail "the build in build-sanitize/"
built_already build-sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
run_tests build-sanitize

# A minute of fuzzing the module player, where clang is there.
fuzzing="no fuzzing (clang++ is not installed)"
if command -v clang++ > /dev/null; then
  echo "a minute of fuzzing the module player (its output in build-fuzz/fuzz.log)" >&2
  logged build-fuzz/fuzz.log "fuzzing (scripts/fuzz.sh 60)" bash scripts/fuzz.sh 60
  seconds=$(sed -n -E 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\2 s of fuzzing (\1 runs)/p' \
    build-fuzz/fuzz.log | tail -n 1)
  [ -n "$seconds" ] || fail "the fuzzer's log names no runs (build-fuzz/fuzz.log)"
  fuzzing=$seconds
fi

in_build=$(counted build)
sanitized=$(counted build-sanitize)
echo "all tests passed: the formatting, $in_build in the build, $sanitized with AddressSanitizer and UBSan, $fuzzing"
