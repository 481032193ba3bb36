#!/usr/bin/env bash
# Installs the build dependencies when missing, builds the checking tree build-check/
# and runs every test there. The checking tree is one build with clang, at -O1 with
# line tables and assertions on, under AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer on): the library and the stand-in are compiled once, with the coverage
# instrumentation the fuzz targets need, and serve the test programs, the fuzz targets
# and the benchmarks. ctest runs the test programs and each benchmark once at its
# smallest size. Arguments go to ctest (e.g. -R VarnelConvert, every test of
# varnel-convert in tests/plugin, ShippedParts/VarnelConvertTwice.* included: -R
# matches test names case-sensitively).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
log=$(mktemp)
if ! CC=clang CXX=clang++ cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" \
  -DVARNEL_SANITIZE=ON -DVARNEL_FUZZ=ON -DVARNEL_BENCH=ON -DVARNEL_WERROR=ON >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
ninja -C build-check
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-check -j "$(nproc)" --output-on-failure "$@"
