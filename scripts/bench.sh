#!/usr/bin/env bash
# Measures scan throughput on a large corpus nobody here wrote, against the raw pass of the
# grammars over the same files (see marlox-engine/bench/scan_bench.cpp).
# Usage: scripts/bench.sh [CORPUS] [repetitions [workers [explain|suggest]]]   (MARLOX_BUILD_DIR picks
# the build directory; "explain" scans recording every increment, "suggest" as --explain
# does, with the extraction suggestions of every unit over its threshold)
#   CORPUS: go (default), php, typescript, typescript-wide, javascript, vue, python or java, each
#   prepared once by scripts/corpus.sh, which says what each holds.
set -euo pipefail
cd "$(dirname "$0")/.."

corpus_name=go
if [ $# -gt 0 ] && ! [[ $1 =~ ^[0-9]+$ ]]; then
  corpus_name=$1
  shift
fi
repetitions=${1:-3}
shift $(($# > 0 ? 1 : 0))
build_dir=${MARLOX_BUILD_DIR:-build}

scripts/setup.sh
corpus=$(scripts/corpus.sh "$corpus_name")
echo "bench: $corpus_name, $(find "$corpus" -type f ! -name .complete | wc -l) files, $(du -sh "$corpus" | cut -f1)"

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --parallel 2 --target scan_bench
"$build_dir/marlox-engine/scan_bench" "$corpus" "$repetitions" "$@"
