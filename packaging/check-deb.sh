#!/usr/bin/env bash
# Checks the Debian package that scripts/release.sh built:
#   packaging/check-deb.sh DEB SOURCE_DIR
# its fields and contents (the README and docs/ among them), lintian (no errors), and the
# package unpacked into a scratch root with `dpkg -x`, whose binary then lints the
# repository's fixtures of every language. Only the scratch root is written to, and only
# it is removed.
set -euo pipefail
deb=$1
source_dir=$(realpath "$2")

fail() {
  echo "check-deb: $*" >&2
  exit 1
}

[ -f "$deb" ] || fail "$deb is missing; scripts/release.sh builds it"
command -v lintian >/dev/null || {
  echo "check-deb: skipped: lintian is not installed (scripts/setup.sh installs it)"
  exit 77
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marlox-deb-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Fields.
for name in Package Version Architecture Maintainer Installed-Size Depends Description; do
  [ -n "$(dpkg-deb -f "$deb" "$name")" ] || fail "the control file has no $name"
done
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is not this machine's"
[[ $(dpkg-deb -f "$deb" Depends) == *libc6* ]] || fail "Depends does not name libc6"

# Contents.
dpkg-deb -c "$deb" | awk '{print $2, $NF}' >"$scratch/contents"
for file in ./usr/bin/marlox-lint ./usr/share/man/man1/marlox-lint.1.gz \
  ./usr/share/doc/marlox-lint/copyright ./usr/share/doc/marlox-lint/changelog.gz \
  ./usr/share/doc/marlox-lint/README.md ./usr/share/doc/marlox-lint/docs/editor-server.md \
  ./usr/share/bash-completion/completions/marlox-lint \
  ./usr/share/zsh/vendor-completions/_marlox-lint \
  ./usr/share/fish/vendor_completions.d/marlox-lint.fish; do
  grep -qxF "root/root $file" "$scratch/contents" || fail "$file is missing or not owned by root"
done

# lintian: errors fail; warnings are printed.
lintian_out=$(lintian --fail-on none "$deb" 2>&1 | { grep -v "^running with root privileges" || true; })
[ -z "$lintian_out" ] || printf 'check-deb: lintian says:\n%s\n' "$lintian_out"
if grep -q '^E: ' <<<"$lintian_out"; then
  fail "lintian reports errors"
fi

# Installed into a scratch root, the binary is stripped, finds its libraries and runs.
root=$scratch/root
dpkg -x "$deb" "$root"
diff -r "$root/usr/share/doc/marlox-lint/docs" "$source_dir/docs" >/dev/null ||
  fail "/usr/share/doc/marlox-lint/docs is not the source's docs/"
binary=$root/usr/bin/marlox-lint
if readelf -S "$binary" | grep -q '\.symtab'; then
  fail "/usr/bin/marlox-lint is not stripped"
fi
if ldd "$binary" | grep -q 'not found'; then
  fail "/usr/bin/marlox-lint misses libraries: $(ldd "$binary" | grep 'not found')"
fi
status=0
(cd "$source_dir" && "$binary" --all --format json marlox-lang-*/fixtures) \
  >"$scratch/report.json" 2>"$scratch/messages" || status=$?
[ "$status" -le 1 ] || fail "the installed binary exited with $status: $(cat "$scratch/messages")"
python3 - "$scratch/report.json" <<'PY' || fail "the installed binary's report lacks a language"
import json, sys
report = json.load(open(sys.argv[1]))
languages = {finding["language"] for finding in report["findings"]}
missing = set(report["thresholds"]) - languages  # a threshold for every language of the build
sys.exit(1 if missing else 0)
PY
echo "check-deb: ok ($(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version), $(grep -c . "$scratch/contents") entries)"
