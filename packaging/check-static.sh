#!/usr/bin/env bash
# Checks the self-contained executables of a release build (scripts/release.sh --test):
#   packaging/check-static.sh CHECK SOURCE_DIR RELEASE_DIR AARCH64_DIR
#   linked      no shared library, no program interpreter, for both architectures
#   tarballs    dist/'s tarballs hold one directory with exactly these binaries, the
#               README and docs/, the copyright and the manual page
#   empty-root  marlox-lint scans (its result cache included) and marlox-lint-lsp answers
#               `initialize` in a root holding only them and the tree they read: no /etc,
#               no /usr/lib
#   system      watched with strace, a scan with the result cache and an editor session
#               read no name-service file (users, hosts), no shared library and no locale
#   reports     on real code of every language, the static binary reports byte for byte
#               what the release build's dynamic one reports
#   aarch64     the same reports from the aarch64 binary, run by qemu-user-static, and
#               its editor server answers `initialize`
# RELEASE_DIR is build-release/ (its static/ and the dynamic marlox-lint/marlox-lint),
# AARCH64_DIR build-release-aarch64/. Exits with 77 (skipped) only when a tool it needs
# (strace, qemu-user-static, chroot or unshare) cannot run here.
set -euo pipefail
check=$1
source_dir=$(realpath "$2")
release_dir=$(realpath "$3")
aarch64_dir=$(realpath "$4")
static=$release_dir/static
dynamic=$release_dir/marlox-lint/marlox-lint

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marlox-static.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check-static ($check): $*" >&2
  exit 1
}

skip() {
  echo "check-static ($check): skipped: $*"
  exit 77
}

# Fails unless the editor server (the command given) answers `initialize` and `shutdown`.
expect_session() {
  local answer
  answer=$("$source_dir/packaging/lsp-session.sh" "$@" 2>&1) ||
    fail "$* did not answer initialize and shutdown: $answer"
}

# Real code of every language: the training inputs of scripts/pgo-train.sh that the release
# installed (the JDK's java.sql module unpacked here), and this repository's own fixtures.
real_trees() {
  local tree src_zip
  src_zip=$(ls /usr/lib/jvm/java-17-openjdk-*/lib/src.zip 2>/dev/null | head -n 1 || true)
  if [ -n "$src_zip" ] && command -v unzip >/dev/null && ! [ -d "$scratch/java" ]; then
    unzip -q "$src_zip" 'java.sql/*' -d "$scratch/java"
  fi
  for tree in /usr/share/go-1.19/src /usr/lib/python3/dist-packages/django /usr/share/php \
              "$scratch/java" "$source_dir"/node_modules/tree-sitter-*/grammar.js \
              "$source_dir"/marlox-lang-*/fixtures; do
    if [ -e "$tree" ]; then echo "$tree"; fi
  done
}

# Compares the JSON reports of BASE and OTHER (run by EMULATOR when given) on every real
# tree.
compare_reports() {
  local base=$1 other=$2 tree status side
  local -a emulator=("${@:3}") trees
  real_trees >"$scratch/trees"
  mapfile -t trees <"$scratch/trees"
  ((${#trees[@]})) || fail "none of the real trees is on this machine"
  for tree in "${trees[@]}"; do
    for side in base other; do
      local -a command=("$base")
      [ "$side" = base ] || command=("${emulator[@]}" "$other")
      status=0
      "${command[@]}" --all --format json "$tree" >"$scratch/$side.json" 2>"$scratch/$side.err" ||
        status=$?
      [ "$status" -le 1 ] || fail "${command[*]} exited with $status on $tree: $(cat "$scratch/$side.err")"
    done
    cmp -s "$scratch/base.json" "$scratch/other.json" ||
      fail "$other and $base report differently on $tree"
    echo "check-static ($check): identical reports on $tree"
  done
}

case "$check" in
  linked)
    for binary in "$static"/marlox-lint "$static"/marlox-lint-lsp \
                  "$aarch64_dir"/static/marlox-lint "$aarch64_dir"/static/marlox-lint-lsp; do
      [ -x "$binary" ] || fail "$binary was not built"
      headers=$(readelf -lW "$binary")
      [[ $headers != *"Requesting program interpreter"* ]] || fail "$binary asks for a program interpreter"
      ! readelf -dW "$binary" | grep -q '(NEEDED)' || fail "$binary needs shared libraries"
      [[ $(file -b "$binary") == *"static-pie linked"* ]] || fail "$binary is not static-pie: $(file -b "$binary")"
    done
    # ldd says so too for the binaries of this machine's architecture.
    for binary in "$static"/marlox-lint "$static"/marlox-lint-lsp; do
      [[ $(ldd "$binary" 2>&1) == *"statically linked"* ]] || fail "ldd: $(ldd "$binary" 2>&1)"
    done
    ;;

  tarballs)
    version=$(sed -n 's/^project(marlox-lint VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
    for arch in x86_64 aarch64; do
      name=marlox-lint-$version-linux-$arch
      bin_dir=$static
      [ "$arch" = x86_64 ] || bin_dir=$aarch64_dir/static
      tarball=$source_dir/dist/$name.tar.gz
      [ -f "$tarball" ] || fail "no $tarball"
      listing=$(tar -tzvf "$tarball" | awk '{print $1, $2, $6}' | sort -k3)
      expected=$( (printf '%s\n' "drwxr-xr-x 0/0 $name/" "-rw-r--r-- 0/0 $name/README.md" \
        "-rw-r--r-- 0/0 $name/copyright" "-rwxr-xr-x 0/0 $name/marlox-lint" \
        "-rwxr-xr-x 0/0 $name/marlox-lint-lsp" "-rw-r--r-- 0/0 $name/marlox-lint.1" \
        "drwxr-xr-x 0/0 $name/docs/"
        for page in "$source_dir"/docs/*; do echo "-rw-r--r-- 0/0 $name/docs/${page##*/}"; done) |
        sort -k3)
      [ "$listing" = "$expected" ] || fail "$tarball holds:"$'\n'"$listing"
      tar -xzf "$tarball" -C "$scratch"
      cmp -s "$scratch/$name/README.md" "$source_dir/README.md" ||
        fail "$tarball: README.md is not the source's"
      diff -r "$scratch/$name/docs" "$source_dir/docs" >/dev/null ||
        fail "$tarball: docs/ is not the source's"
      for binary in marlox-lint marlox-lint-lsp; do
        cmp -s "$scratch/$name/$binary" "$bin_dir/$binary" || fail "$tarball: $binary is not $bin_dir's"
      done
      grep -q 'static/sqlite3' "$scratch/$name/copyright" ||
        fail "$tarball: the copyright does not name the libraries linked in"
    done
    ;;

  empty-root)
    root=$scratch/root
    mkdir -p "$root/tree/app"
    cp "$static/marlox-lint" "$static/marlox-lint-lsp" "$root/"
    cp -r "$source_dir/marlox-lang-go/fixtures" "$source_dir/marlox-lang-vue/fixtures" "$root/tree/app/"
    # (Full paths: the runs below start from an empty environment.)
    enter=()
    if [ "$(id -u)" -eq 0 ] && chroot "$root" /marlox-lint --version >/dev/null 2>&1; then
      enter=("$(command -v chroot)" "$root")
    elif unshare --map-root-user --root="$root" /marlox-lint --version >/dev/null 2>&1; then
      enter=("$(command -v unshare)" --map-root-user --root="$root")
    else
      skip "neither chroot (as root) nor unshare --map-root-user works here"
    fi
    [ "$(ls "$root")" = "$(printf 'marlox-lint\nmarlox-lint-lsp\ntree')" ] || fail "the root holds more"
    status=0
    (cd "$root" && env -i ./marlox-lint --all --format json tree >"$scratch/outside.json") || status=$?
    [ "$status" -le 1 ] || fail "the scan outside the root exited with $status"
    for run in first cached; do
      status=0
      env -i "${enter[@]}" /marlox-lint --cache-dir /cache --all --format json tree \
        >"$scratch/$run.json" 2>"$scratch/$run.err" || status=$?
      [ "$status" -le 1 ] || fail "the $run scan in the empty root exited with $status: $(cat "$scratch/$run.err")"
      cmp -s "$scratch/outside.json" "$scratch/$run.json" ||
        fail "the $run scan in the empty root reports differently"
    done
    [ -n "$(ls "$root/cache")" ] || fail "the scan in the empty root kept no result cache"
    expect_session env -i "${enter[@]}" /marlox-lint-lsp
    echo "check-static ($check): scans and the editor server work in a root of $(ls "$root" | tr '\n' ' ')"
    ;;

  system)
    command -v strace >/dev/null || skip "strace is not installed (scripts/release.sh installs it)"
    strace -f -qq -e trace=%file -o "$scratch/lint.trace" "$static/marlox-lint" \
      --cache-dir "$scratch/cache" --all --format json "$source_dir/marlox-lang-go/fixtures" \
      >/dev/null || [ $? -le 1 ] || fail "the traced scan failed"
    expect_session strace -f -qq -e trace=%file -o "$scratch/lsp.trace" "$static/marlox-lint-lsp"
    # Name services (nsswitch.conf, passwd, group, hosts, resolv.conf), the dynamic loader
    # and shared libraries, locales and character-set converters.
    pattern='/etc/(nsswitch\.conf|passwd|group|hosts|resolv\.conf|ld\.so)|\.so([."]|$)|/usr/lib/locale|gconv'
    if grep -hE "$pattern" "$scratch/lint.trace" "$scratch/lsp.trace"; then
      fail "the static binaries opened the system files above"
    fi
    grep -q 'results-2.sqlite' "$scratch/lint.trace" || fail "the traced scan did not open its result cache"
    ;;

  reports)
    compare_reports "$dynamic" "$static/marlox-lint"
    ;;

  aarch64)
    command -v qemu-aarch64-static >/dev/null ||
      skip "qemu-user-static is not installed (scripts/release.sh installs it)"
    compare_reports "$static/marlox-lint" "$aarch64_dir/static/marlox-lint" qemu-aarch64-static
    expect_session qemu-aarch64-static "$aarch64_dir/static/marlox-lint-lsp"
    ;;

  *)
    fail "unknown check; expected linked, tarballs, empty-root, system, reports or aarch64"
    ;;
esac
echo "check-static ($check): ok"
