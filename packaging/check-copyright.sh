#!/usr/bin/env bash
# Checks that packaging/copyright names every npm package the binary is built from (the
# tree-sitter runtime and the grammars that package.json pins), so that a newly pinned
# grammar cannot ship without its copyright and licence.
#   packaging/check-copyright.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
missing=$(python3 - "$source_dir/package.json" "$source_dir/packaging/copyright" <<'PY'
import json, sys
pinned = json.load(open(sys.argv[1]))["dependencies"]
named = set()
for line in open(sys.argv[2], encoding="utf-8"):
    if line.startswith("Files:"):
        named.update(entry.removesuffix("/*") for entry in line.split()[1:])
print(" ".join(sorted(set(pinned) - named)))
PY
)
if [ -n "$missing" ]; then
  echo "check-copyright: packaging/copyright has no Files: stanza for: $missing" >&2
  exit 1
fi
echo "check-copyright: ok"
