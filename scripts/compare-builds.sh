#!/usr/bin/env bash
# Compares two builds of the linter on the benchmark corpora (scripts/bench.sh prepares
# them as bench-corpus-NAME/): the CPU time (user + system) of a one-worker scan
# (`-j 1 --all --format json`), the median of ROUNDS alternating runs, and whether both
# reports are byte-identical.
#   scripts/compare-builds.sh [-r ROUNDS] BASE_BINARY NEW_BINARY [CORPUS...]
# NEW_BINARY may be "LD_PRELOAD=/path/lib.so:binary" to try a malloc replacement.
# Prints a Markdown table; exits with 1 when any report differs.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=3
if [ "${1:-}" = -r ]; then
  rounds=$2
  shift 2
fi
base=$1 new=$2
shift 2
corpora=("$@")
((${#corpora[@]})) || corpora=(go php java python typescript javascript vue)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marlox-compare.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# CPU seconds of one scan; the report goes to $3.
cpu_seconds() {
  local spec=$1 corpus=$2 report=$3 preload="" binary=$1 status=0
  if [[ $spec == LD_PRELOAD=*:* ]]; then
    preload=${spec#LD_PRELOAD=}
    preload=${preload%%:*}
    binary=${spec#*:}
  fi
  env ${preload:+LD_PRELOAD="$preload"} /usr/bin/time -f '%U %S' -o "$scratch/time" \
    "$binary" -j 1 --all --format json "$corpus" >"$report" 2>/dev/null || status=$?
  if [ "$status" -gt 1 ]; then
    echo "compare-builds: $binary exited with $status on $corpus" >&2
    exit 2
  fi
  tail -n 1 "$scratch/time" | awk '{printf "%.2f\n", $1 + $2}'
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

differ=0
echo "| Corpus | base CPU s | new CPU s | change | reports |"
echo "|---|---|---|---|---|"
for name in "${corpora[@]}"; do
  corpus=bench-corpus-$name
  if ! [ -f "$corpus/.complete" ]; then
    echo "| \`$name\` | missing: scripts/bench.sh $name prepares it | | | |"
    continue
  fi
  : >"$scratch/base" && : >"$scratch/new"
  for ((round = 0; round < rounds; round++)); do
    cpu_seconds "$base" "$corpus" "$scratch/base.json" >>"$scratch/base"
    cpu_seconds "$new" "$corpus" "$scratch/new.json" >>"$scratch/new"
  done
  identical=identical
  cmp -s "$scratch/base.json" "$scratch/new.json" || { identical=DIFFERENT; differ=1; }
  b=$(median <"$scratch/base") n=$(median <"$scratch/new")
  change=$(awk -v b="$b" -v n="$n" 'BEGIN {printf "%+.1f %%", (n - b) / b * 100}')
  echo "| \`$name\` | $b | $n | $change | $identical |"
done
exit "$differ"
