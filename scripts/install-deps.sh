#!/usr/bin/env bash
# The one list of the build's Debian packages. Installs those that are missing
# (as root, or nothing to do when all are there). clang and its runtimes build the
# checking tree (sanitizers and fuzz targets); g++ builds the optimized tree and
# checks every source for its warnings (scripts/gcc-warnings.py, with python3).
set -euo pipefail
packages=(cmake ninja-build g++ python3 clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libpugixml-dev libcli11-dev)
need=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >&2
fi
