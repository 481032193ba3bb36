#!/usr/bin/env bash
# Installs the build dependencies when missing, builds the plug-in, the stand-in and
# the stand-in part loader in the optimized tree build/, and converts the shipped
# sample old part (arguments go to varnel-convert). The build's progress goes to
# standard error; standard output is the converted part.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/optimized-tree.sh
configure_optimized_tree
ninja -C build varnel-convert varnel >&2
exec build/tools/varnel-convert "$@"
