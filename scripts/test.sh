#!/usr/bin/env bash
# Installs what is missing, checks that every C++ file is formatted
# (scripts/format-check.sh) and that every file respects .editorconfig
# (scripts/editorconfig-check.sh), builds, runs clang-tidy on the sources
# (scripts/tidy-check.sh) and runs the whole test suite twice: built normally into build/,
# then built with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ (see
# scripts/build.sh), where any memory error, leak or undefined behaviour fails the test that
# meets it. Both builds treat a warning in the project's own code as an error
# (MARLOX_WERROR=ON). The first suite also proves the language scaffold
# (scripts/scaffold-check.sh). MARLOX_SANITIZE=0 runs only the first suite,
# MARLOX_SANITIZE=1 only the second; clang-tidy runs after the first build either way,
# unless MARLOX_TIDY=0. The suite on the release build, with the package checks, is
# scripts/release.sh --test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/format-check.sh
scripts/editorconfig-check.sh
jobs=$(nproc 2>/dev/null || echo 2)

suite() {
  local sanitize=$1 build_dir
  if [ "$sanitize" = 1 ]; then
    build_dir=${MARLOX_BUILD_DIR:-build-sanitize}
  else
    build_dir=${MARLOX_BUILD_DIR:-build}
  fi
  MARLOX_SANITIZE=$sanitize MARLOX_WERROR=ON scripts/build.sh
  if [ "${MARLOX_TIDY:-1}" != 0 ] && [ -z "${tidy_done:-}" ]; then
    MARLOX_BUILD_DIR=$build_dir scripts/tidy-check.sh
    tidy_done=1
  fi
  if [ "$sanitize" = 1 ]; then
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
      UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
      ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
  else
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
    scripts/scaffold-check.sh
  fi
}

case "${MARLOX_SANITIZE:-}" in
  0) suite 0 ;;
  1) suite 1 ;;
  *)
    suite 0
    suite 1
    ;;
esac
