#!/usr/bin/env bash
# Kills `marlox-lint --cache-dir` with SIGKILL at random moments while it fills its cache,
# and checks that the next run on that cache reports exactly what a run without the cache
# reports, with no warning (an entry is whole or missing, never torn), and that the run
# after that does too. Every other round starts from an empty cache; the others keep what
# the killed runs left.
#
#   scripts/cache-kill-check.sh [ROUNDS]     (default 100; MARLOX_BIN picks the binary)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-100}
bin=${MARLOX_BIN:-$PWD/build/marlox-lint/marlox-lint}
[[ -x $bin ]] || { echo "no binary at $bin; run scripts/build.sh first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A Go file of `count` functions, each of `score` flat ifs, told apart by `tag`.
go_source() {
  local count=$1 score=$2 tag=$3 f i
  echo "package p"
  for ((f = 0; f < count; f++)); do
    printf '\nfunc %s%d(x int) {\n' "$tag" "$f"
    for ((i = 0; i < score; i++)); do printf '\tif x > %d {}\n' "$i"; done
    echo "}"
  done
}

tree=$work/tree
for d in a b c d; do
  mkdir -p "$tree/$d"
  for ((n = 0; n < 40; n++)); do go_source 30 $((n % 20 + 1)) "f$d$n" >"$tree/$d/file$n.go"; done
done
cache=$work/cache
lint() { (cd "$tree" && "$bin" --all --format json "$@"); }

lint >"$work/expected.json" 2>"$work/expected.err" || true
[[ -s $work/expected.json ]] || { echo "the run without the cache printed nothing" >&2; exit 2; }
start=$(date +%s%N)
lint --cache-dir "$cache" >/dev/null 2>&1 || true
duration_ns=$(($(date +%s%N) - start))
echo "one cold run with the cache: $((duration_ns / 1000000)) ms; $rounds rounds"

wrong=0 warned=0 killed=0 finished=0
check() {
  local round=$1 which=$2
  lint --cache-dir "$cache" >"$work/got.json" 2>"$work/got.err" || true
  if ! cmp -s "$work/got.json" "$work/expected.json"; then
    wrong=$((wrong + 1))
    echo "round $round: the $which run's report differs from a run without the cache" >&2
  fi
  if ! cmp -s "$work/got.err" "$work/expected.err"; then
    warned=$((warned + 1))
    echo "round $round: the $which run said more than a run without the cache:" >&2
    diff "$work/expected.err" "$work/got.err" >&2 || true
  fi
}

for ((round = 0; round < rounds; round++)); do
  ((round % 2 == 0)) && rm -rf "$cache"
  delay_ns=$(((RANDOM * 32768 + RANDOM) % (duration_ns * 11 / 10 + 1)))
  (cd "$tree" && exec "$bin" --all --format json --cache-dir "$cache" >/dev/null 2>&1) &
  pid=$!
  sleep "$(printf '%d.%09d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000)))"
  if kill -KILL "$pid" 2>/dev/null; then killed=$((killed + 1)); else finished=$((finished + 1)); fi
  wait "$pid" 2>/dev/null || true
  check "$round" next
  check "$round" second
done

echo "rounds: $rounds (killed $killed, finished before the kill $finished)"
echo "runs after a kill whose report differed: $wrong; that warned: $warned"
((wrong == 0 && warned == 0))
