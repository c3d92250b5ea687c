#!/usr/bin/env bash
# Configures and builds into build/ (the `default` preset of CMakePresets.json; grammars
# are compiled once per build directory). With MARLOX_SANITIZE=1 everything, the grammars
# included, is built with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ (the `sanitize` preset). MARLOX_BUILD_DIR overrides either directory,
# MARLOX_BUILD_TYPE the build type; MARLOX_WERROR=ON makes a warning in the project's own
# code an error (scripts/test.sh, and so CI, builds that way).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${MARLOX_SANITIZE:-0}" = 1 ]; then
  preset=sanitize
  build_dir=${MARLOX_BUILD_DIR:-build-sanitize}
else
  preset=default
  build_dir=${MARLOX_BUILD_DIR:-build}
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset "$preset" -B "$build_dir" -DCMAKE_BUILD_TYPE="${MARLOX_BUILD_TYPE:-RelWithDebInfo}" \
  -DMARLOX_WERROR="${MARLOX_WERROR:-OFF}" >/dev/null
cmake --build "$build_dir" --parallel "$jobs"
