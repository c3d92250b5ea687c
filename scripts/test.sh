#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# MARLOX_SANITIZE=1 builds into build-sanitize/ with AddressSanitizer and
# UndefinedBehaviorSanitizer (see scripts/build.sh) and runs the suite under them: any
# memory error, leak or undefined behaviour fails the test that meets it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=${MARLOX_BUILD_DIR:-build}
if [ "${MARLOX_SANITIZE:-0}" = 1 ]; then
  build_dir=${MARLOX_BUILD_DIR:-build-sanitize}
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
