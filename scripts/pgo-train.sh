#!/usr/bin/env bash
# Runs an instrumented linter (scripts/release.sh builds it) over real code of every
# language, the way users run it, so that its profile says which code is hot:
#   scripts/pgo-train.sh BINARY
# Go: the Go 1.19 standard library; Java: modules of the JDK's own sources other than
# java.base (which the benchmark measures); Python: the standard library and Django; PHP:
# Debian's libraries under /usr/share/php; JavaScript: the scripts of the pinned npm
# packages in node_modules/ and tools/ and of Debian's nodejs libraries; TypeScript, TSX
# and Vue: the repository's fixtures (no installed package ships such sources).
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$(realpath "$1")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marlox-train.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

src_zip=$(ls /usr/lib/jvm/java-17-openjdk-*/lib/src.zip 2>/dev/null | head -n 1 || true)
if [ -n "$src_zip" ] && command -v unzip >/dev/null 2>&1; then
  unzip -q "$src_zip" 'java.desktop/*' 'java.sql/*' 'java.net.http/*' -d "$scratch/java"
fi
python_stdlib=$(python3 -c 'import sysconfig; print(sysconfig.get_paths()["stdlib"])')

trees=(
  /usr/share/go-1.19/src
  "$scratch/java"
  "$python_stdlib"
  /usr/lib/python3/dist-packages/django
  /usr/share/php
  node_modules
  tools/sarif-validator/node_modules
  /usr/share/nodejs
  marlox-lang-ts/fixtures
  marlox-lang-vue/fixtures
)

# A run finds units over the threshold (status 1); anything else is a failure.
lint() {
  local status=0
  "$binary" "$@" >/dev/null 2>&1 || status=$?
  if [ "$status" -gt 1 ]; then
    echo "pgo-train: marlox-lint $* exited with status $status" >&2
    exit 1
  fi
}

for tree in "${trees[@]}"; do
  [ -d "$tree" ] || continue
  echo "pgo-train: $tree"
  lint --allow-no-files --all --format json "$tree"
done
# The other report formats and explanations, on a smaller tree of every language.
for format in text sarif github; do
  lint --allow-no-files --format "$format" marlox-lang-*/fixtures
done
lint --allow-no-files --all --explain --format json marlox-lang-*/fixtures /usr/share/go-1.19/src/net
