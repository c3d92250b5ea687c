#!/usr/bin/env bash
# Fails when clang-tidy (Debian's, installed by scripts/setup.sh) finds anything with the
# checks of .clang-tidy in the project's sources, and shows the findings. It reads the
# compilation database of the default build (build/compile_commands.json, which
# scripts/build.sh writes), so it runs after a build; the sources are the project's own
# C++ files in that database (the fuzz targets, built only by clang, are not), and the
# project's headers are checked where they are included. scripts/test.sh, and so CI, runs
# it on every source after building.
# Usage: scripts/tidy-check.sh [--base REV] [FILE...]
#   --base REV: only the sources changed since REV, and those that include a changed
#   header (a quick check before committing); FILE...: only these sources.
#   MARLOX_BUILD_DIR picks the build directory (default build/), MARLOX_TIDY_JOBS the
#   number of clang-tidy processes (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${MARLOX_BUILD_DIR:-build}
jobs=${MARLOX_TIDY_JOBS:-$(nproc 2>/dev/null || echo 2)}
base=
if [ "${1:-}" = --base ]; then
  if [ -z "${2:-}" ]; then
    echo "tidy-check: --base needs a revision" >&2
    exit 2
  fi
  base=$2
  shift 2
fi

if ! command -v clang-tidy >/dev/null; then
  echo "tidy-check: clang-tidy is missing; scripts/setup.sh installs it" >&2
  exit 2
fi
database=$build_dir/compile_commands.json
if ! [ -f "$database" ]; then
  echo "tidy-check: $database is missing; build first (scripts/build.sh)" >&2
  exit 2
fi

# The project's sources in the compilation database, relative to the top directory.
database_sources() {
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$database" | sed "s|^$PWD/||" |
    grep -v -e '^/' -e 'node_modules/' -e "^$build_dir/" | sort -u
}

# The sources changed since $base (committed, staged or not), and those that include a
# changed header.
changed_sources() {
  local changed
  changed=$( (git diff --name-only "$base" -- '*.cpp' '*.h' && git ls-files --others \
    --exclude-standard -- '*.cpp' '*.h') | sort -u)
  grep '\.cpp$' <<<"$changed" || true
  local header
  for header in $(grep '\.h$' <<<"$changed" || true); do
    git grep -l -F "#include \"$header\"" -- '*.cpp' || true
  done
}

if (($#)); then
  mapfile -t sources < <(printf '%s\n' "$@")
elif [ -n "$base" ]; then
  mapfile -t sources < <(comm -12 <(database_sources) <(changed_sources | sort -u))
else
  mapfile -t sources < <(database_sources)
fi
if ((${#sources[@]} == 0)); then
  echo "tidy-check: no source to check"
  exit 0
fi

# One output file per source, shown after all have run, so that findings do not interleave.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$SECONDS
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c \
  'clang-tidy -p "$1" --quiet "$2" >"$3/$(printf %s "$2" | tr / _)" 2>&1 || true' \
  sh "$build_dir" {} "$out"
# A finding in a header shows once, however many sources include it: each finding is its
# "FILE:LINE:COLUMN: warning: ..." line (or a source clang-tidy could not process) with the
# lines that follow it up to the next one.
findings=$(cat "$out"/* | awk '
  /^[0-9]+ warnings? generated\.$/ || /^Suppressed [0-9]+ warnings/ || /^Use -header-filter=/ {
    next
  }
  /^[^ ].*:[0-9]+:[0-9]+: (warning|error): / || /^Error while processing / {
    keep = !($0 in text)
    if (keep) { key = $0; order[n++] = key }
  }
  keep { text[key] = text[key] $0 "\n" }
  END { for (i = 0; i < n; i++) printf "%s", text[order[i]] }')
if [ -n "$findings" ]; then
  printf '%s\n' "$findings" >&2
  echo "tidy-check: $(grep -c -E '^([^ ].*:[0-9]+:[0-9]+: (warning|error): |Error while)' \
    <<<"$findings")" \
    "finding(s) in ${#sources[@]} source(s); mend them, or say why not with" \
    "NOLINT(check) and a reason" >&2
  exit 1
fi
echo "tidy-check: ${#sources[@]} sources clean ($(clang-tidy --version | sed -n \
  's/^.*LLVM version //p'), $((SECONDS - start)) s)"
