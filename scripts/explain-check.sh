#!/usr/bin/env bash
# Checks on a whole real corpus that every unit's explained increments add up to its score
# and that explaining changes no score: by default the complete Go standard library
# (Debian's golang-1.19-src, installed if needed), or the directory given.
# Usage: scripts/explain-check.sh [directory]   (MARLOX_BUILD_DIR picks the build directory)
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-$(scripts/go-src.sh)}
build_dir=${MARLOX_BUILD_DIR:-build}
cmake --build "$build_dir" --parallel 2 --target marlox-engine-scan-tests
MARLOX_EXPLAIN_CORPUS=$corpus "$build_dir/marlox-engine/marlox-engine-scan-tests" \
  --gtest_filter='ExplainCorpus.*' --gtest_brief=1
