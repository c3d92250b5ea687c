#!/usr/bin/env bash
# Kills `marlox-lint --write-baseline` with SIGKILL at random moments and checks that every
# baseline file is always either its complete old text or its complete new text, and that
# no temporary file is left behind.
#
#   scripts/kill-check.sh [ROUNDS]     (default 300; MARLOX_BIN picks the binary)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-300}
bin=${MARLOX_BIN:-$PWD/build/marlox-lint/marlox-lint}
[[ -x $bin ]] || { echo "no binary at $bin; run scripts/build.sh first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
domains=(svc/api svc/web svc/jobs svc/auth)

# A Go file of `count` functions, each of `score` flat ifs.
go_source() {
  local count=$1 score=$2 f i
  echo "package p"
  for ((f = 0; f < count; f++)); do
    printf '\nfunc f%d(x int) {\n' "$f"
    for ((i = 0; i < score; i++)); do printf '\tif x > %d {}\n' "$i"; done
    echo "}"
  done
}

# The workspace at one of two states; the baselines of the two states differ in every
# domain (other scores, and in the second state one file more).
make_state() {
  local dir=$1 score=$2 extra=$3 d n
  mkdir -p "$dir"
  echo 'domains = ["svc/*"]' >"$dir/marlox-lint.toml"
  go_source 40 "$score" >"$dir/top.go"
  for d in "${domains[@]}"; do
    mkdir -p "$dir/$d"
    for ((n = 0; n < 30; n++)); do go_source 40 "$score" >"$dir/$d/file$n.go"; done
    if [[ $extra == yes ]]; then go_source 40 "$score" >"$dir/$d/extra.go"; fi
  done
}

baselines() { echo .marlox-lint-baseline.json; for d in "${domains[@]}"; do echo "$d/.marlox-lint-baseline.json"; done; }

make_state "$work/old" 16 no
make_state "$work/new" 17 yes
(cd "$work/old" && "$bin" --write-baseline >/dev/null)
(cd "$work/new" && "$bin" --write-baseline >/dev/null)
mkdir -p "$work/expected/old" "$work/expected/new"
while read -r b; do
  for s in old new; do mkdir -p "$work/expected/$s/$(dirname "$b")"; cp "$work/$s/$b" "$work/expected/$s/$b"; done
  cmp -s "$work/old/$b" "$work/new/$b" && { echo "old and new $b are the same; the check would prove nothing" >&2; exit 2; }
done < <(baselines)

# The run under test: the new sources with the old baselines in place.
run_dir="$work/new"
reset_baselines() { while read -r b; do cp "$work/expected/old/$b" "$run_dir/$b"; done < <(baselines); }

reset_baselines
start=$(date +%s%N)
(cd "$run_dir" && "$bin" --write-baseline >/dev/null)
duration_ns=$(($(date +%s%N) - start))
echo "one full run: $((duration_ns / 1000000)) ms; $rounds rounds"

old=0 new=0 torn=0 finished=0 killed=0 leftovers=0 mixed=0
for ((round = 0; round < rounds; round++)); do
  reset_baselines
  # Half the kills fall anywhere in the run, half in its last fifth, where it writes.
  if ((round % 2 == 0)); then
    delay_ns=$((RANDOM * 32768 + RANDOM))
    delay_ns=$((delay_ns % (duration_ns * 11 / 10 + 1)))
  else
    delay_ns=$((duration_ns * 8 / 10 + (RANDOM * 32768 + RANDOM) % (duration_ns * 3 / 10 + 1)))
  fi
  (cd "$run_dir" && exec "$bin" --write-baseline >/dev/null 2>&1) &
  pid=$!
  sleep "$(printf '%d.%09d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000)))"
  if kill -KILL "$pid" 2>/dev/null; then killed=$((killed + 1)); else finished=$((finished + 1)); fi
  wait "$pid" 2>/dev/null || true
  round_old=$old round_new=$new
  while read -r b; do
    if cmp -s "$run_dir/$b" "$work/expected/old/$b"; then
      old=$((old + 1))
    elif cmp -s "$run_dir/$b" "$work/expected/new/$b"; then
      new=$((new + 1))
    else
      torn=$((torn + 1))
      echo "round $round: $b is neither the old nor the new text" >&2
    fi
  done < <(baselines)
  ((old > round_old && new > round_new)) && mixed=$((mixed + 1))
  found=$(find "$run_dir" -name '*.tmp-*' | wc -l)
  if ((found > 0)); then
    leftovers=$((leftovers + found))
    find "$run_dir" -name '*.tmp-*' -delete
  fi
done

echo "rounds: $rounds (killed $killed, finished before the kill $finished)"
echo "baseline files checked: $((old + new + torn)): old text $old, new text $new, neither $torn"
echo "rounds that left some files old and some new: $mixed"
echo "temporary files left behind: $leftovers"
((torn == 0))
