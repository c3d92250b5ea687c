#!/usr/bin/env bash
# Builds the release binary and the Debian package:
#   1. build-pgo-train/: the linter built with -O3 and profile instrumentation, run over
#      real code of every language (installed from Debian packages when missing, and the
#      pinned npm sources in node_modules/), which writes build-pgo-train/profile/;
#   2. build-release/: everything built with -O3, link-time optimisation and that
#      profile, the tree-sitter runtime and the grammars included; stripped;
#   3. dist/marlox-lint_VERSION_ARCH.deb from its install tree (packaging/make-deb.sh).
# Usage: scripts/release.sh [--test]   (--test then runs the whole suite in build-release/,
# the package checks included, so that a miscompiled optimised build fails it)
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=0
for argument in "$@"; do
  case "$argument" in
    --test) run_tests=1 ;;
    -h | --help)
      sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "release: unknown argument \`$argument\`; expected \`--test\`" >&2
      exit 2
      ;;
  esac
done

if [ "$run_tests" = 1 ]; then scripts/setup.sh; else scripts/setup.sh --build-only; fi
jobs=$(nproc 2>/dev/null || echo 2)
# The directories of the presets pgo-train and release (CMakePresets.json).
train_dir=build-pgo-train
release_dir=build-release
profile_dir=$PWD/$train_dir/profile

# The training inputs: real code of every language from Debian packages. A system that
# lacks one of them (another release, another distribution) trains without it.
training_packages=(golang-1.19-src openjdk-17-source python3 python3-django php-symfony-console
                   php-doctrine-dbal unzip)
missing=()
for package in "${training_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' &&
    continue
  if apt-cache show "$package" >/dev/null 2>&1; then
    missing+=("$package")
  else
    echo "release: no package $package here; training goes on without it"
  fi
done
if ((${#missing[@]})); then
  echo "release: installing the training inputs ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install \
    -y -qq "${missing[@]}" >/dev/null
fi

# The manual page's date and the package's timestamps come from the last commit, so that
# the same commit gives the same package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi

echo "release: building the instrumented linter in $train_dir/"
rm -rf "$profile_dir"
cmake --preset pgo-train >/dev/null
cmake --build "$train_dir" --parallel "$jobs" --target marlox-lint

echo "release: training"
scripts/pgo-train.sh "$train_dir/marlox-lint/marlox-lint"

echo "release: building $release_dir/ with the profile"
cmake --preset release >/dev/null
cmake --build "$release_dir" --parallel "$jobs"

packaging/make-deb.sh "$release_dir" dist

if [ "$run_tests" = 1 ]; then
  cmake --build "$release_dir" --parallel "$jobs" --target marlox-tests
  ctest --test-dir "$release_dir" --output-on-failure --parallel "$jobs"
fi
