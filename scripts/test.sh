#!/usr/bin/env bash
# Installs the build dependencies when missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Line tables only (-g1): backtraces keep file and line, and the build stays a quarter of the size.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DVARNEL_BENCH=ON >/dev/null
ninja -C build -j "$(nproc)"
ctest --test-dir build -j "$(nproc)" --output-on-failure
