#!/usr/bin/env bash
# Fuzzes the module loader and player: builds the fuzzer with clang into
# build-fuzz/, makes the seed corpus, and runs for SECONDS (default 60).
# Inputs that crash or hang are written to build-fuzz/findings/; keep each as
# a regression case in tests/fuzz/regressions/ once fixed.
#
#   bash scripts/fuzz.sh [SECONDS] [more libFuzzer options]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed; skipped" >&2
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINTRO_FUZZ=ON -DINTRO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --target module_fuzzer make_seed_modules
build-fuzz/tools/fuzz_seeds/make_seed_modules build-fuzz/seeds
mkdir -p build-fuzz/corpus build-fuzz/findings
# Every kept regression input must pass first.
if compgen -G "tests/fuzz/regressions/*" >/dev/null; then
  build-fuzz/tests/fuzz/module_fuzzer -runs=0 tests/fuzz/regressions/*
fi
build-fuzz/tests/fuzz/module_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 "$@" \
  build-fuzz/corpus build-fuzz/seeds
