#!/usr/bin/env bash
# Prepares a corpus of real code nobody here wrote, once, into bench-corpus-CORPUS/ (git-ignored),
# and prints that directory. The benchmark (scripts/bench.sh) and the parse-warning count
# (scripts/parse-warnings.sh) run on these corpora.
# Usage: scripts/corpus.sh CORPUS
#   CORPUS: go: the Go standard library (Debian's golang-1.19-src) without its
#   testdata directories; php: the PHP libraries Debian's php-* packages install under
#   /usr/share/php (Symfony, Laravel/Illuminate, Doctrine, Guzzle, ...); typescript: the .ts
#   sources of pinned npm packages that ship them (rxjs, effect, mobx, immer, Redux Toolkit,
#   TanStack Query and Table, tRPC); typescript-wide: the .ts, .tsx, .mts and .cts sources of
#   newer pinned packages (effect, zod, MobX, Redux Toolkit, TanStack Router, Query, Table,
#   Form and Virtual, Tiptap, tRPC, rxjs, immer); javascript: the scripts of pinned lodash,
#   webpack, eslint and three, minified ones left out; vue: the single-file components of pinned PrimeVue,
#   Nuxt UI, VitePress, Slidev's client, vue-good-table-next and vue-multiselect.
#   python: the standard library of the machine's python3 (without site-packages) and
#   Django from Debian's python3-django.
#   java: the java.base module of the JDK's sources (Debian's openjdk-17-source).
#   Each corpus is prepared once into bench-corpus-CORPUS/.
set -euo pipefail
cd "$(dirname "$0")/.."

# Copies the files matching the find expression after the source directory, keeping their
# relative paths.
copy_tree() {
  local source_dir=$1 target=$2
  shift 2
  (cd "$source_dir" && find . "$@" -print0 | xargs -0 cp --parents -t "$target")
}

# Only the Go files count, and testdata holds deliberately odd inputs, not library code.
prepare_go() {
  local source_dir
  source_dir=$(scripts/go-src.sh)
  copy_tree "$source_dir" "$1" -name testdata -prune -o -type f -name '*.go'
}

# Library code as Debian installs it; the packages must be installed beforehand.
prepare_php() {
  if ! [ -d /usr/share/php ]; then
    echo "bench: /usr/share/php is missing; install Debian's php-* library packages" >&2
    exit 2
  fi
  copy_tree /usr/share/php "$1" -type f \( -name '*.php' -o -name '*.phtml' \)
}

# Fetches pinned npm packages with `npm pack` (their scripts never run) and unpacks each
# into a directory of its own under the scratch directory.
unpack_npm() {
  local scratch=$1
  shift
  (
    cd "$scratch"
    for package in "$@"; do npm pack --ignore-scripts --silent "$package" >/dev/null; done
    for tarball in *.tgz; do
      mkdir "${tarball%.tgz}"
      tar xzf "$tarball" -C "${tarball%.tgz}"
      rm "$tarball"
    done
  )
}

# Declaration files are not scored, so only sources count.
prepare_typescript() {
  local scratch
  scratch=$(mktemp -d)
  unpack_npm "$scratch" rxjs@7.8.1 effect@3.10.0 mobx@6.13.5 immer@10.1.1 @reduxjs/toolkit@2.3.0 \
    @tanstack/query-core@5.59.0 @tanstack/table-core@8.20.5 @trpc/server@10.45.2
  copy_tree "$scratch" "$1" -type f -name '*.ts' ! -name '*.d.ts'
  rm -rf "$scratch"
}

# The sources of popular TypeScript packages as they are written today (newer syntax than the
# typescript corpus: variance annotations, `export type *`, overloaded call signatures, ...),
# .ts, .tsx, .mts and .cts alike; the corpus that scripts/parse-warnings.sh counts.
prepare_typescript_wide() {
  local scratch
  scratch=$(mktemp -d)
  unpack_npm "$scratch" effect@3.22.6 @effect/platform@0.97.2 zod@4.6.7 mobx@6.13.5 \
    @reduxjs/toolkit@2.3.0 @tanstack/router-core@1.172.0 @tanstack/react-router@1.171.0 \
    @tanstack/history@1.162.5 @tanstack/query-core@5.59.0 @tanstack/table-core@8.20.5 \
    @tanstack/form-core@1.33.5 @tanstack/virtual-core@3.20.0 @tiptap/core@3.35.2 \
    @tiptap/react@3.35.2 @trpc/server@11.25.2 rxjs@7.8.1 immer@10.1.1
  copy_tree "$scratch" "$1" -type f \( -name '*.ts' -o -name '*.tsx' -o -name '*.mts' -o -name '*.cts' \) \
    ! -name '*.d.ts' ! -name '*.d.mts' ! -name '*.d.cts'
  rm -rf "$scratch"
}

# Minified scripts are not scored, so they are left out.
prepare_javascript() {
  local scratch
  scratch=$(mktemp -d)
  unpack_npm "$scratch" lodash@4.17.21 webpack@5.95.0 eslint@9.13.0 three@0.169.0
  copy_tree "$scratch" "$1" -type f \( -name '*.js' -o -name '*.mjs' -o -name '*.cjs' \) \
    ! -name '*.min.js' ! -name '*.min.mjs' ! -name '*.min.cjs'
  rm -rf "$scratch"
}

# Python sources only: compiled caches and installed third-party packages are left out.
prepare_python() {
  local stdlib django=/usr/lib/python3/dist-packages/django
  stdlib=$(python3 -c 'import sysconfig; print(sysconfig.get_paths()["stdlib"])')
  if ! [ -d "$django" ]; then
    echo "bench: $django is missing; install python3-django" >&2
    return 1
  fi
  mkdir -p "$1/stdlib" "$1/django"
  copy_tree "$stdlib" "$1/stdlib" \( -name site-packages -o -name __pycache__ \) -prune -o \
    -type f \( -name '*.py' -o -name '*.pyw' \)
  copy_tree "$django" "$1/django" -name __pycache__ -prune -o -type f -name '*.py'
}

# The JDK's own sources of its base module, all of them Java files.
prepare_java() {
  unzip -q /usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip 'java.base/*' -d "$1"
}

# Components only; hidden directories (project templates) are left out as a scan skips them.
prepare_vue() {
  local scratch
  scratch=$(mktemp -d)
  unpack_npm "$scratch" primevue@5.0.2 @nuxt/ui@4.11.2 vitepress@1.6.4 @slidev/client@53.0.0 \
    vue-good-table-next@0.2.2 vue-multiselect@3.5.0
  copy_tree "$scratch" "$1" -path '*/.*' -prune -o -type f -name '*.vue'
  rm -rf "$scratch"
}

if [ $# -ne 1 ]; then
  echo "usage: scripts/corpus.sh CORPUS" >&2
  exit 2
fi
corpus_name=$1
corpus=bench-corpus-$corpus_name
if ! [ -f "$corpus/.complete" ]; then
  if ! declare -F "prepare_${corpus_name//-/_}" >/dev/null; then
    echo "corpus: unknown corpus $corpus_name" >&2
    exit 2
  fi
  echo "corpus: preparing $corpus" >&2
  rm -rf "$corpus"
  mkdir -p "$corpus"
  "prepare_${corpus_name//-/_}" "$PWD/$corpus" >&2
  touch "$corpus/.complete"
fi
echo "$corpus"
