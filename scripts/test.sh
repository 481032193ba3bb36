#!/usr/bin/env bash
# Installs the build dependencies when missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_BENCH=ON >/dev/null
ninja -C build -j "$(nproc)"
ctest --test-dir build -j "$(nproc)" --output-on-failure
