#!/usr/bin/env bash
# Replays an editing session against marlox-lint-lsp on real files: open, 200 single-character
# edits, save. Prints the time from each didChange to its publishDiagnostics (median, 99th
# percentile) and the server's memory. Not a test: timings depend on the machine.
# Usage: scripts/lsp-bench.sh [FILE...]   (default: a ~280 KB Go file, a ~1.3 MB JavaScript
# file and a Vue component from the benchmark corpora; see scripts/bench.sh for those)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MARLOX_BUILD_DIR:-build}
edits=${MARLOX_LSP_EDITS:-200}
cmake --build "$build_dir" --parallel 2 --target marlox-lint-lsp marlox-lsp-bench >/dev/null

if [ $# -eq 0 ]; then
  set -- bench-corpus-go/cmd/compile/internal/ssagen/ssa.go \
    bench-corpus-javascript/three-0.169.0/package/build/three.module.js \
    bench-corpus-vue/vue-multiselect-3.5.0/package/src/Multiselect.vue
fi
for file in "$@"; do
  if ! [ -f "$file" ]; then
    echo "lsp-bench: $file is missing (prepare the corpora as scripts/bench.sh says)" >&2
    exit 1
  fi
  "$build_dir/marlox-lsp/marlox-lsp-bench" "$build_dir/marlox-lsp/marlox-lint-lsp" "$file" "$edits"
done
