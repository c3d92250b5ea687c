#!/usr/bin/env bash
# Builds marlox-lint and runs it over a real Go tree: the Go 1.19 standard library from
# Debian's golang-1.19-src package (installed if missing). Prints the tail of the report
# and the linter's exit status. Findings (status 1 with a summary) do not fail the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh

go_src=$(scripts/go-src.sh)

build_dir=${MARLOX_BUILD_DIR:-build}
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
