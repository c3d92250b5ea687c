#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (sanitizers on), seeds their
# corpora from the tests, and runs one target or all of them for a time budget each.
# Usage: scripts/fuzz.sh [TARGET|all] [SECONDS]   (default: all, 60 seconds per target)
#   TARGET: a name from build-fuzz/fuzz/targets.txt, with or without its "fuzz-" prefix.
#   MARLOX_FUZZ_PARALLEL=N runs N targets at a time (default 1); MARLOX_FUZZ_BUILD_DIR and
#   MARLOX_FUZZ_DIR pick the build directory and the corpus directory (default fuzz-corpus/).
# Each target keeps its corpus in fuzz-corpus/<name>/, writes what it finds (crash-*, leak-*,
# timeout-*, oom-*) to fuzz-corpus/crashes/<name>/ and its log to fuzz-corpus/logs/<name>.log.
# Reproduce a finding with: build-fuzz/fuzz/fuzz-<name> fuzz-corpus/crashes/<name>/<file>
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-all}
seconds=${2:-60}
build_dir=${MARLOX_FUZZ_BUILD_DIR:-build-fuzz}
work=${MARLOX_FUZZ_DIR:-fuzz-corpus}
parallel=${MARLOX_FUZZ_PARALLEL:-1}

# Longest input per target: enough for the structures each reader knows, short enough to
# keep executions fast (error recovery in the grammars costs more than linear time).
max_len() {
  case $1 in
    glob) echo 256 ;;
    ignore) echo 2048 ;;
    *) echo 4096 ;;
  esac
}

# libFuzzer comes with Debian's clang (its runtime is in libclang-rt-dev).
ensure_clang() {
  if command -v clang++ >/dev/null && dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null |
    grep -q 'install ok installed'; then
    return
  fi
  echo "fuzz: installing clang and libclang-rt-dev"
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq clang libclang-rt-dev >/dev/null
}

build() {
  scripts/setup.sh
  ensure_clang
  cmake --preset fuzz -B "$build_dir" >/dev/null
  local targets=(fuzz-seed)
  if [ "$target" = all ]; then
    mapfile -t -O 1 targets <"$build_dir/fuzz/targets.txt"
  else
    targets+=("fuzz-${target#fuzz-}")
  fi
  cmake --build "$build_dir" --parallel 2 --target "${targets[@]}"
}

# Seeds are made afresh from the tests and fixtures on every run; corpora are kept.
seed() {
  rm -rf "$work/seeds"
  mkdir -p "$work/seeds"
  fuzz/seed_texts.py . "$work/seeds"
  find marlox-lang-*/fixtures -type f ! -name '*.expected' -print0 |
    xargs -0 "$build_dir/fuzz/fuzz-seed" "$work/seeds"
}

run_one() {
  local name=$1
  local binary="$build_dir/fuzz/fuzz-$name" log="$work/logs/$name.log"
  mkdir -p "$work/$name" "$work/seeds/$name" "$work/crashes/$name" "$work/logs"
  local status=0
  "$binary" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=512 -max_len="$(max_len "$name")" \
    -artifact_prefix="$work/crashes/$name/" -print_final_stats=1 \
    "$work/$name" "$work/seeds/$name" >"$log" 2>&1 || status=$?
  summarize "$name" "$status" "$log"
  return "$status"
}

# The executions, coverage and features reached, and whatever was found.
summarize() {
  local name=$1 status=$2 log=$3
  local runs coverage
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[^ ]+' "$log" | tail -n 1 || true)
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $name: ${runs:-?} executions, ${coverage:-no coverage line}, nothing found"
  else
    echo "fuzz: $name: FOUND a fault (status $status) after ${runs:-?} executions; see $log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|artifact_prefix|Test unit written)' \
      "$log" | head -n 5 | sed 's/^/fuzz:   /'
  fi
}

build
seed
if [ "$target" = all ]; then
  mapfile -t names < <(sed 's/^fuzz-//' "$build_dir/fuzz/targets.txt")
else
  names=("${target#fuzz-}")
fi

failed=0
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
