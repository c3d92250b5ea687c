#!/usr/bin/env bash
# Configures and builds into build/ (grammars are compiled once per build directory).
# With MARLOX_SANITIZE=1 everything, the grammars included, is built with AddressSanitizer
# and UndefinedBehaviorSanitizer into build-sanitize/. MARLOX_BUILD_DIR overrides either.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${MARLOX_SANITIZE:-0}" = 1 ]; then
  sanitize=ON
  build_dir=${MARLOX_BUILD_DIR:-build-sanitize}
else
  sanitize=OFF
  build_dir=${MARLOX_BUILD_DIR:-build}
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=${MARLOX_BUILD_TYPE:-RelWithDebInfo} \
  -DMARLOX_SANITIZE=$sanitize >/dev/null
cmake --build "$build_dir" --parallel "$jobs"
