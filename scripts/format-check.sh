#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format (Debian's, installed
# by scripts/setup.sh) makes of it with the repository's .clang-format, and shows how.
# scripts/test.sh, and so CI, runs it before building. The files checked are the tracked
# ones (or, outside a git checkout, those outside node_modules/, build*/ and the corpora),
# so neither the grammar sources nor generated sources count.
# Usage: scripts/format-check.sh [FILE...]   (default: every C++ file of the project)
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "format-check: clang-format is missing; scripts/setup.sh installs it" >&2
  exit 2
fi

if (($#)); then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' files < <(find . \( -name node_modules -o -name 'build*' -o -name 'bench-corpus*' \
    -o -name fuzz-corpus -o -name .git \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)
fi

# One clang-format process answers for every file; only when some differ is each file
# formatted again to show its difference.
if clang-format --style=file --dry-run -Werror "${files[@]}" 2>/dev/null; then
  echo "format-check: ${#files[@]} files formatted ($(clang-format --version | sed 's/^.*version //'))"
  exit 0
fi
differing=0
for file in "${files[@]}"; do
  if ! clang-format --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" \
    "$file" -; then
    differing=$((differing + 1))
  fi
done
echo "format-check: $differing file(s) differ from clang-format; format them with" \
  "\`clang-format -i FILE\`" >&2
exit 1
