#!/usr/bin/env bash
# Builds marlox-lint and runs it over a real Go tree: the Go 1.19 standard library from
# Debian's golang-1.19-src package (installed if missing). Prints the tail of the report
# and the linter's exit status. Findings (status 1 with a summary) do not fail the demo.
# The release build is used when there is one (scripts/test.sh and scripts/release.sh
# make build-release/), as it is what users install; else the default build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
if [ -z "${MARLOX_BUILD_DIR:-}" ] && [ -f build-release/CMakeCache.txt ]; then
  build_dir=build-release
  cmake --build "$build_dir" --parallel "$(nproc 2>/dev/null || echo 2)" --target marlox-lint
else
  scripts/build.sh
  build_dir=${MARLOX_BUILD_DIR:-build}
fi
echo "demo: using the linter of $build_dir/"

go_src=$(scripts/go-src.sh)

[[ $build_dir == /* ]] || build_dir=$PWD/$build_dir
binary="$build_dir/marlox-lint/marlox-lint"
report=$(mktemp)
messages=$(mktemp)
trap 'rm -f "$report" "$messages"' EXIT

# Run from inside the tree, as a user would: files are shown relative to it.
echo "demo: cd $go_src && $binary"
status=0
(cd "$go_src" && "$binary") >"$report" 2>"$messages" || status=$?

echo "demo: the report lists $(wc -l <"$report") unit(s); its last 20 lines:"
tail -n 20 "$report"
echo "demo: the last lines on standard error:"
tail -n 5 "$messages"
echo "demo: marlox-lint exited with status $status"

# Status 1 with a summary means findings; anything else non-zero is a real failure.
if [ "$status" -eq 1 ] && grep -qE 'unit\(s\) over the threshold|entr\(ies\) of a strict baseline' "$messages"; then
  exit 0
fi
exit "$status"
