#!/usr/bin/env bash
# Builds and runs the benchmarks that print a conversion's cost per entity or object
# next to the floor of one plain copy of the part's records.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_BENCH=ON >/dev/null
ninja -C build -j "$(nproc)"
# Names and connecting objects of scenario parts, 10^3 to 10^5 objects.
build/bench/motion_bench
# View conversion and view repair, 10^3 to 10^5 views.
build/bench/views_bench
