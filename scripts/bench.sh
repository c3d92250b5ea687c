#!/usr/bin/env bash
# Measures scan throughput on a large corpus nobody here wrote: the Go standard library
# (Debian's golang-1.19-src), copied without its testdata directories into bench-corpus/.
# Usage: scripts/bench.sh [repetitions [workers [explain]]]   (MARLOX_BUILD_DIR picks the
# build directory; "explain" scans as --explain does, recording every increment)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
source_dir=$(scripts/go-src.sh)
corpus=bench-corpus
build_dir=${MARLOX_BUILD_DIR:-build}

# Only the Go files count, and testdata holds deliberately odd inputs, not library code.
if ! [ -f "$corpus/.complete" ]; then
  echo "bench: preparing $corpus from $source_dir"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  target="$PWD/$corpus"
  (cd "$source_dir" && find . -name testdata -prune -o -type f -name '*.go' -print0 |
    xargs -0 cp --parents -t "$target")
  touch "$corpus/.complete"
fi
echo "bench: $(find "$corpus" -name '*.go' | wc -l) files, $(du -sh "$corpus" | cut -f1)"

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --parallel 2 --target scan_bench
"$build_dir/marlox-engine/scan_bench" "$corpus" "${1:-3}" "${@:2}"
