#!/usr/bin/env bash
# Installs the build dependencies when missing, builds the plug-in, the stand-in and
# the stand-in part loader in the optimized tree build-opt/ of the repository, and converts
# the shipped sample old part (arguments go to varnel-convert; relative file names in
# them are taken from the folder the command was started in). The build's progress
# goes to standard error; standard output is the converted part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$root"
  bash scripts/install-deps.sh
  source scripts/optimized-tree.sh
  configure_optimized_tree
  ninja -C build-opt varnel-convert varnel >&2
)
exec "$root/build-opt/tools/varnel-convert" "$@"
