#!/usr/bin/env bash
# Installs the build dependencies when missing, builds the plug-in and the stand-in
# part loader, and converts the shipped sample old part.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build varnel-convert varnel >/dev/null
exec build/tools/varnel-convert "$@"
