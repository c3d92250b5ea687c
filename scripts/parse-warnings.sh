#!/usr/bin/env bash
# Counts, per corpus, the files where the parser could not read the code: the files named by
# a run's parse warnings. The corpora are those of scripts/corpus.sh (prepared on first use).
# Usage: scripts/parse-warnings.sh [-l] [CORPUS...]   (default: every corpus; -l also lists
# each file with its first warning; MARLOX_LINT picks the binary, default
# build/marlox-lint/marlox-lint, so that two builds can be compared)
set -euo pipefail
cd "$(dirname "$0")/.."

list=false
if [ "${1:-}" = -l ]; then
  list=true
  shift
fi
(($#)) || set -- typescript typescript-wide javascript vue python php java go
lint=${MARLOX_LINT:-build/marlox-lint/marlox-lint}
warning='the parser could not read the code here'

echo "| Corpus | Files | Files with a parse warning |"
echo "|---|---|---|"
for name in "$@"; do
  corpus=$(scripts/corpus.sh "$name")
  files=$(find "$corpus" -type f ! -name .complete | wc -l)
  report=$(mktemp)
  # Findings over the threshold make the status 1; only the warnings on standard error count.
  "$lint" --all --format json "$corpus" 2>"$report" >/dev/null || true
  # One line per file: its first warning's place (a Vue file warns once per script block).
  places=$( (grep -F "$warning" "$report" || true) | sed "s/: $warning.*//" |
    sort -t: -k1,1 -u)
  warned=$(if [ -n "$places" ]; then echo "$places" | wc -l; else echo 0; fi)
  echo "| \`$name\` | $files | $warned |"
  if $list && [ -n "$places" ]; then echo "$places" | sed 's/^/    /'; fi
  rm -f "$report"
done
