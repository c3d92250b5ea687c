#!/usr/bin/env bash
# Configures and builds into build/ (grammars are compiled once per build directory).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MARLOX_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${MARLOX_BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build_dir" --parallel "$jobs"
