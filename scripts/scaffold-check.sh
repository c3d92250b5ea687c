#!/usr/bin/env bash
# Proves scripts/new-language.sh: in a scratch copy of the tree, makes a throwaway language
# "golite" over the pinned Go grammar (extension .golite), builds the linter with that
# language alone (an unoptimised build of the marlox-lint target, through ccache), scores
# a file with it, and removes everything. scripts/test.sh runs it; it prints the seconds
# it took.
#   scripts/scaffold-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
started=$SECONDS
scratch=$(mktemp -d "${TMPDIR:-/tmp}/marlox-scaffold.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "scaffold-check: $*" >&2
  exit 1
}

# The tree as it stands, tracked and new files alike, without build directories.
mkdir "$scratch/src"
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$scratch/src"

cd "$scratch/src"
scripts/new-language.sh golite tree-sitter-go golite --units function_declaration \
  --ifs if_statement --controls for_statement:loop --trivia comment >/dev/null
grep -q '^set(MARLOX_LANGUAGES .* golite)$' CMakeLists.txt ||
  fail "the scaffold did not add golite to MARLOX_LANGUAGES"
# The throwaway language alone: it must build without any other language.
sed -i 's/^set(MARLOX_LANGUAGES .*)$/set(MARLOX_LANGUAGES golite)/' CMakeLists.txt

# Paths relative to the scratch directory, so that a second run hits the compiler cache.
export CCACHE_BASEDIR="$scratch" CCACHE_NOHASHDIR=true
cmake -S . -B build -DCMAKE_BUILD_TYPE=None -DMARLOX_WERROR=ON -DMARLOX_TESTS_IN_ALL=OFF \
  -DMARLOX_NODE_MODULES="$source_dir/node_modules" >build.log 2>&1 ||
  fail "configuring failed: $(tail -20 build.log)"
cmake --build build --target marlox-lint --parallel "$(nproc 2>/dev/null || echo 2)" \
  >>build.log 2>&1 || fail "building failed: $(grep -m 20 -A 5 'error' build.log)"

printf 'package p\n\nfunc f(a bool) {\n\tfor {\n\t\tif a {\n\t\t}\n\t}\n}\n' >a.golite
expected='   3  a.golite:3  f
        +1  a.golite:4:2  loop
        +2  a.golite:5:3  if (nesting 1)'
actual=$(build/marlox-lint/marlox-lint --all --explain a.golite marlox-lang-golite/fixtures) ||
  fail "the linter failed on a.golite"
[ "$actual" = "$expected" ] || fail "a.golite scored differently:
$actual
expected:
$expected"
echo "scaffold-check: ok (a throwaway language generated, built and scored in $((SECONDS - started)) s)"
