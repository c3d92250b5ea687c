#!/usr/bin/env bash
# Measures what the result cache saves, whole processes on the benchmark corpora
# (bench-corpus-*, prepared by scripts/bench.sh or linked in): a cold run without the cache,
# a cold run with an empty cache, a repeat run over the unchanged tree, and a repeat run
# after one file changed, at each worker count. Every run is `--all --format json` with the
# report thrown away; each figure is the median wall time of REPETITIONS runs.
#
#   scripts/cache-bench.sh [REPETITIONS [CORPUS...]]   (default 3, every corpus present;
#   MARLOX_BIN picks the binary, MARLOX_BENCH_JOBS the worker counts, default "1 2")
#
# The changed file is a copy of one file of the corpus in a scratch directory scanned with
# it (the corpora are shared and never written); before each run of the last kind a comment
# is appended to it. The cold runs scan the same scratch copy.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-3}
shift $(($# > 0 ? 1 : 0))
bin=${MARLOX_BIN:-$PWD/build/marlox-lint/marlox-lint}
[[ -x $bin ]] || { echo "no binary at $bin; run scripts/build.sh first" >&2; exit 2; }
corpora=("$@")
if ((${#corpora[@]} == 0)); then
  for dir in bench-corpus-*; do [[ -f $dir/.complete ]] && corpora+=("${dir#bench-corpus-}"); done
fi
((${#corpora[@]})) || { echo "no corpus: link or prepare bench-corpus-* first" >&2; exit 2; }
jobs_list=${MARLOX_BENCH_JOBS:-1 2}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# "wall cpu": milliseconds of one run of the linter with the given arguments.
timed() {
  /usr/bin/time -o "$scratch/time" -f '%e %U %S' "$bin" --all --format json --allow-no-files \
    "$@" >/dev/null 2>&1 || true
  awk 'END { printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' "$scratch/time"
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$(((${#@} + 1) / 2))p"; }

# A comment in the syntax of the copied file, so that it stays valid code.
comment_for() {
  case "$1" in
    *.py) echo "# changed $2" ;;
    *.vue) echo "<!-- changed $2 -->" ;;
    *) echo "// changed $2" ;;
  esac
}

# Medians of the wall and processor times of one kind of run: "wall cpu".
medians() { echo "$(median "${@/ */}") $(median "${@/#* /}")"; }

printf '%-11s %4s %6s  %-13s %-13s %-13s %-13s %8s %8s\n' corpus jobs files \
  cold_ms cold+cache_ms repeat_ms changed_ms repeat% cache%
for name in "${corpora[@]}"; do
  corpus=bench-corpus-$name
  files=$(find "$corpus/" -type f ! -name .complete | wc -l)
  # A file of median size stands for the one that changed.
  sample=$(find "$corpus/" -type f ! -name .complete -printf '%s %p\n' | sort -n |
    sed -n "$((files / 2 + 1))p" | cut -d' ' -f2-)
  changed_dir=$scratch/changed-$name
  mkdir -p "$changed_dir"
  cp "$sample" "$changed_dir/"
  changed_file=$changed_dir/$(basename "$sample")
  for jobs in $jobs_list; do
    cache=$scratch/cache-$name-$jobs
    cold=() cold_cache=() repeat=() changed=()
    for ((r = 0; r < repetitions; r++)); do
      cold+=("$(timed -j "$jobs" "$corpus" "$changed_dir")")
      rm -rf "$cache"
      cold_cache+=("$(timed -j "$jobs" --cache-dir "$cache" "$corpus" "$changed_dir")")
    done
    for ((r = 0; r < repetitions; r++)); do
      repeat+=("$(timed -j "$jobs" --cache-dir "$cache" "$corpus" "$changed_dir")")
      comment_for "$changed_file" "$jobs-$r" >>"$changed_file"
      changed+=("$(timed -j "$jobs" --cache-dir "$cache" "$corpus" "$changed_dir")")
    done
    read -r c_wall c_cpu <<<"$(medians "${cold[@]}")"
    read -r cc_wall cc_cpu <<<"$(medians "${cold_cache[@]}")"
    read -r rp_wall rp_cpu <<<"$(medians "${repeat[@]}")"
    read -r ch_wall ch_cpu <<<"$(medians "${changed[@]}")"
    # Each figure as "wall/cpu"; the ratios are of wall times, processor times in brackets.
    printf '%-11s %4s %6s  %-13s %-13s %-13s %-13s %3s%% (%s%%) %+3s%% (%+d%%)\n' "$name" "$jobs" \
      "$files" "$c_wall/$c_cpu" "$cc_wall/$cc_cpu" "$rp_wall/$rp_cpu" "$ch_wall/$ch_cpu" \
      "$((rp_wall * 100 / c_wall))" "$((rp_cpu * 100 / c_cpu))" \
      "$(((cc_wall - c_wall) * 100 / c_wall))" "$(((cc_cpu - c_cpu) * 100 / c_cpu))"
  done
done
