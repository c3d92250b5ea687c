#!/usr/bin/env bash
# Starts two to eight runs at once on a new, empty result cache, round after round, and
# checks that every run reports exactly what a run without the cache reports, with no
# warning: runs that share a cache wait for each other's locks instead of giving the cache
# up. Load the machine meanwhile (for example `stress-ng --cpu "$(nproc)"`) to widen the
# races that a quiet machine rarely shows.
#
#   scripts/cache-race-check.sh [ROUNDS]     (default 200; MARLOX_BIN picks the binary)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-200}
bin=${MARLOX_BIN:-$PWD/build/marlox-lint/marlox-lint}
[[ -x $bin ]] || { echo "no binary at $bin; run scripts/build.sh first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree=$work/tree
mkdir -p "$tree"
for ((n = 0; n < 20; n++)); do
  {
    echo "package p"
    printf '\nfunc f%d(x int) {\n' "$n"
    for ((i = 0; i <= n; i++)); do printf '\tif x > %d {}\n' "$i"; done
    echo "}"
  } >"$tree/file$n.go"
done
lint() { (cd "$tree" && exec "$bin" --all --format json "$@"); }

lint >"$work/expected.json" 2>"$work/expected.err" || true
[[ -s $work/expected.json ]] || { echo "the run without the cache printed nothing" >&2; exit 2; }

runs_in_all=0 failed=0
for ((round = 0; round < rounds; round++)); do
  cache=$work/cache-$round
  runs=$((round % 7 + 2))
  for ((run = 0; run < runs; run++)); do
    lint --cache-dir "$cache" >"$work/got-$run.json" 2>"$work/got-$run.err" &
  done
  wait || true
  for ((run = 0; run < runs; run++)); do
    runs_in_all=$((runs_in_all + 1))
    if ! cmp -s "$work/got-$run.json" "$work/expected.json" ||
       ! cmp -s "$work/got-$run.err" "$work/expected.err"; then
      failed=$((failed + 1))
      echo "round $round, run $run of $runs:" >&2
      diff "$work/expected.err" "$work/got-$run.err" >&2 || true
    fi
  done
  rm -rf "$cache"
done

echo "rounds: $rounds, runs: $runs_in_all, runs that differed from one without the cache: $failed"
((failed == 0))
