#!/usr/bin/env bash
# Packs the self-contained binaries of one architecture into the release tarball:
#   packaging/make-tarball.sh BIN_DIR ARCH DOCS_DIR OUTPUT_DIR
# BIN_DIR holds the static marlox-lint and marlox-lint-lsp, DOCS_DIR the generated manual
# page; the tarball, OUTPUT_DIR/marlox-lint-VERSION-linux-ARCH.tar.gz, holds one
# directory of that name with the binaries, README.md, docs/ (the pages the README links
# to), copyright and marlox-lint.1.
# Its timestamps are SOURCE_DATE_EPOCH's when set, its owner root: the same inputs give
# the same bytes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin_dir=$1 arch=$2 docs_dir=$3 output_dir=$4
version=$(sed -n 's/^project(marlox-lint VERSION \([0-9][0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")
name=marlox-lint-$version-linux-$arch

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marlox-tarball.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
top=$scratch/$name
install -d -m 0755 "$top"
install -m 0755 "$bin_dir/marlox-lint" "$bin_dir/marlox-lint-lsp" "$top/"
install -m 0644 "$here/../README.md" "$docs_dir/marlox-lint.1" "$top/"
install -d -m 0755 "$top/docs"
install -m 0644 "$here"/../docs/* "$top/docs/"
cat "$here/copyright" "$here/copyright-static" >"$top/copyright"
chmod 0644 "$top/copyright"

mkdir -p "$output_dir"
tarball=$output_dir/$name.tar.gz
tar -C "$scratch" --sort=name --owner=0 --group=0 --numeric-owner \
  ${SOURCE_DATE_EPOCH:+--mtime=@$SOURCE_DATE_EPOCH} -cf - "$name" | gzip -9n >"$tarball"
echo "release: built $tarball"
