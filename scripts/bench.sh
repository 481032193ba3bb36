#!/usr/bin/env bash
# Builds the benchmarks and runs them: each prints the cost per entity next to the
# floor of a plain copy of the part's records.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_BENCH=ON >/dev/null
ninja -C build -j "$(nproc)"
build/bench/rm_bench
build/bench/record_pass_bench
build/bench/pre_v10_read_bench
build/bench/drafting_aid_fix_bench   # DRAFT_AID_fix_part, 10^3 to 10^5 drafting entities, ratio to the floor
