#!/usr/bin/env bash
# Installs a built tree into a scratch root with `cmake --install` (DESTDIR, prefix /usr)
# and checks one side of what lands there:
#   packaging/check-install.sh CHECK BUILD_DIR ZSH_COMPLETION_DIR
#   layout  every file in its place; the binary runs; another prefix works too
#   man     mandoc's lint is clean, and every option of --help is in the page
#   bash    the completion, loaded by bash-completion from the install, completes an
#           option (--for -> --format) and a --format value (j -> json), and all of --help
#   zsh     the same through compinit and a real interactive zsh
#   fish    the same through fish's vendor completions
# Exits with 77 (skipped) only when a shell or mandoc is not installed.
set -euo pipefail
check=$1
build_dir=$(realpath "$2")
zsh_dir=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marlox-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
DESTDIR=$root cmake --install "$build_dir" --prefix /usr >/dev/null
share=$root/usr/share

fail() {
  echo "check-install ($check): $*" >&2
  exit 1
}

needs() {
  command -v "$1" >/dev/null || {
    echo "check-install ($check): skipped: \`$1' is not installed (scripts/setup.sh installs it)"
    exit 77
  }
}

# The long options that --help lists, one a line.
help_options() {
  "$root/usr/bin/marlox-lint" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u
}

# Fails unless the completions, one a line in $1, are exactly the expected lines.
expect_completions() {
  local got=$1 expected=$2 what=$3
  [ "$got" = "$expected" ] || fail "$what: expected \"$expected\", got \"$got\""
}

check_layout() {
  local file
  for file in usr/bin/marlox-lint usr/share/man/man1/marlox-lint.1 \
    usr/share/bash-completion/completions/marlox-lint "usr/$zsh_dir/_marlox-lint" \
    usr/share/fish/vendor_completions.d/marlox-lint.fish; do
    [ -f "$root/$file" ] || fail "/$file is not installed"
  done
  [ -x "$root/usr/bin/marlox-lint" ] || fail "/usr/bin/marlox-lint is not executable"
  local version
  version=$("$root/usr/bin/marlox-lint" --version)
  [[ $version == "marlox-lint "[0-9]* ]] || fail "unexpected --version: $version"
  # Any prefix, without DESTDIR.
  cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
  [ -x "$scratch/prefix/bin/marlox-lint" ] || fail "--prefix: bin/marlox-lint is not installed"
  [ -f "$scratch/prefix/share/man/man1/marlox-lint.1" ] || fail "--prefix: the manual page is missing"
}

check_man() {
  needs mandoc
  local page=$share/man/man1/marlox-lint.1 lint option
  lint=$(mandoc -Tlint "$page" 2>&1) || true
  [ -z "$lint" ] || fail "mandoc -Tlint: $lint"
  local rendered
  rendered=$(MANWIDTH=200 mandoc -Tascii "$page" | col -b)
  for option in $(help_options); do
    grep -qe "$option" <<<"$rendered" || fail "the manual page does not mention $option"
  done
  grep -q 'json' <<<"$rendered" || fail "the manual page lists no --format value"
}

check_bash() {
  needs bash
  [ -f /usr/share/bash-completion/bash_completion ] || {
    echo "check-install ($check): skipped: bash-completion is not installed"
    exit 77
  }
  # bash-completion finds the command's completion under XDG_DATA_DIRS, as it does for
  # an installed package under /usr/share.
  XDG_DATA_DIRS=$share BASH_COMPLETION_USER_DIR=$scratch/none bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion marlox-lint || { echo "no completion loaded" >&2; exit 1; }
    function=$(complete -p marlox-lint | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    complete_words() {
      COMP_WORDS=("$@")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE="${COMP_WORDS[*]}"
      COMP_POINT=${#COMP_LINE}
      COMPREPLY=()
      "$function" marlox-lint "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}"
    }
    echo "option:$(complete_words marlox-lint --for)"
    echo "value:$(complete_words marlox-lint --format js)"
    echo "equals:$(complete_words marlox-lint --format = js)"
    complete_words marlox-lint -- | grep -- "^--" | sort -u >"$0"
  ' "$scratch/all" >"$scratch/out"
  local out
  out=$(cat "$scratch/out")
  expect_completions "$(sed -n 's/^option://p' <<<"$out")" "--format" "bash, --for"
  expect_completions "$(sed -n 's/^value://p' <<<"$out")" "json" "bash, --format js"
  expect_completions "$(sed -n 's/^equals://p' <<<"$out")" "json" "bash, --format=js"
  expect_completions "$(cat "$scratch/all")" "$(help_options)" "bash, every option"
}

# Completes a line in an interactive zsh on a pseudo-terminal, with compinit reading the
# installed completion; the matches are captured from compadd into a file.
zsh_complete() {
  local line=$1 out=$scratch/zsh-matches
  rm -f "$out"
  ZDOTDIR=$scratch zsh -f -c '
    zmodload zsh/zpty || exit 3
    zpty z "zsh -f -i"
    zpty -w z "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -d ${(q)2}/zcompdump"
    zpty -w z "compadd() { local -a __m; builtin compadd -A __m \"\$@\"; (( \${#__m} )) && print -l -- \$__m >>${(q)3}; builtin compadd \"\$@\" }"
    zpty -w z "setopt nobeep; zstyle \":completion:*\" list-prompt \"\"; zstyle \":completion:*\" menu no"
    zpty -wn z "$4"$'"'"'\t'"'"'
    for i in {1..50}; do
      [[ -s $3 ]] && break
      zpty -rt z junk 2>/dev/null
      sleep 0.1
    done
    sleep 0.3
    zpty -d z
  ' zsh "$root/usr/$zsh_dir" "$scratch" "$out" "$line"
  [ -f "$out" ] && sort -u "$out"
}

check_zsh() {
  needs zsh
  expect_completions "$(zsh_complete 'marlox-lint --for' | grep -- '^--')" "--format" "zsh, --for"
  expect_completions "$(zsh_complete 'marlox-lint --format js')" "json" "zsh, --format js"
  expect_completions "$(zsh_complete 'marlox-lint --' | grep -- '^--')" "$(help_options)" "zsh, every option"
}

check_fish() {
  needs fish
  local fish_home=$scratch/home
  mkdir -p "$fish_home"
  # fish loads the completions of commands it finds on PATH.
  complete_fish() {
    PATH=$root/usr/bin:$PATH HOME=$fish_home XDG_CONFIG_HOME=$fish_home XDG_DATA_HOME=$fish_home XDG_DATA_DIRS=$share \
      fish -c "complete -C '$1'" | cut -f1 | sort -u
  }
  expect_completions "$(complete_fish 'marlox-lint --for')" "--format" "fish, --for"
  expect_completions "$(complete_fish 'marlox-lint --format js')" "json" "fish, --format js"
  expect_completions "$(complete_fish 'marlox-lint --' | grep -- '^--')" "$(help_options)" "fish, every option"
}

case "$check" in
  layout | man | bash | zsh | fish) "check_$check" ;;
  *) fail "unknown check; expected layout, man, bash, zsh or fish" ;;
esac
echo "check-install ($check): ok"
