# Sourced by convert-sample.sh and bench.sh: configures build-opt/, the optimized tree
# (g++ at -O2 with line tables, the plug-in, the stand-in, the tool and the
# benchmarks; no tests). Both configure it alike, so neither rebuilds what
# the other built. Configuring says nothing unless it fails.
configure_optimized_tree() {
  local log
  log=$(mktemp)
  if ! cmake -S . -B build-opt -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DVARNEL_TESTS=OFF -DVARNEL_BENCH=ON -DVARNEL_WERROR=ON >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
