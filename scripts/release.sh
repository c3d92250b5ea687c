#!/usr/bin/env bash
# Builds the release binaries and everything that ships them:
#   1. build-pgo-train/: the linter built with -O3 and profile instrumentation, run over
#      real code of every language (installed from Debian packages when missing, and the
#      pinned npm sources in node_modules/), which writes build-pgo-train/profile/;
#   2. build-release/: everything built with -O3, link-time optimisation and that
#      profile, the tree-sitter runtime and the grammars included; stripped; with
#      self-contained (static) copies of the executables in build-release/static/;
#   3. build-release-aarch64/static/: the self-contained executables for 64-bit ARM,
#      cross-compiled with Debian's cross toolchain (-O3 and link-time optimisation, no
#      profile: the training runs x86-64 code);
#   4. dist/marlox-lint_VERSION_ARCH.deb from build-release/'s install tree, with the README
#      and docs/ (packaging/make-deb.sh);
#   5. dist/marlox-lint-VERSION-linux-{x86_64,aarch64}.tar.gz, the self-contained
#      binaries with the README, docs/, the copyright and the manual page
#      (packaging/make-tarball.sh);
#   6. dist/npm/: the npm packages as `npm publish` uploads them, the launcher marlox-lint
#      and @marlox-lint/cli-linux-{x64,arm64}; and npm/action/*/package-lock.json, which
#      pins them for the GitHub Action (npm/pack.js).
# Usage: scripts/release.sh [--test]   (--test then runs the whole suite in build-release/,
# the checks of every package included, so that a miscompiled optimised build fails it)
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=0
for argument in "$@"; do
  case "$argument" in
    --test) run_tests=1 ;;
    -h | --help)
      sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'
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
# The directories of the presets pgo-train, release and release-aarch64 (CMakePresets.json).
train_dir=build-pgo-train
release_dir=build-release
aarch64_dir=build-release-aarch64
profile_dir=$PWD/$train_dir/profile
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
install_packages() {
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install \
    -y -qq "$@" >/dev/null
}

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
  install_packages "${missing[@]}"
fi

# The aarch64 build: Debian's cross toolchain, the arm64 builds of the libraries the build
# finds (Debian's multiarch packages), qemu-user-static, which runs the arm64 binaries in
# the checks; strace, file and time, which the checks inspect the binaries with.
cross_packages=(g++-aarch64-linux-gnu qemu-user-static strace file time libsqlite3-dev:arm64
                libgtest-dev:arm64 libtomlplusplus-dev:arm64)
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "release: adding Debian's arm64 architecture for the cross build's libraries"
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
  "${sudo_cmd[@]}" apt-get update -qq
fi
missing=()
for package in "${cross_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "release: installing the cross build's ${missing[*]}"
  install_packages "${missing[@]}"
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

echo "release: cross-compiling the self-contained aarch64 executables in $aarch64_dir/"
cmake --preset release-aarch64 >/dev/null
cmake --build "$aarch64_dir" --parallel "$jobs" --target marlox-lint-static marlox-lint-lsp-static

packaging/make-deb.sh "$release_dir" dist
packaging/make-tarball.sh "$release_dir/static" x86_64 "$release_dir/marlox-docs" dist
packaging/make-tarball.sh "$aarch64_dir/static" aarch64 "$release_dir/marlox-docs" dist
version=$(sed -n 's/^project(marlox-lint VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
notice=$(mktemp "${TMPDIR:-/tmp}/marlox-notice.XXXXXX")
trap 'rm -f "$notice"' EXIT
cat packaging/copyright packaging/copyright-static >"$notice"
rm -rf dist/npm
node npm/pack.js "$version" dist/npm "$notice" "x64=$release_dir/static" "arm64=$aarch64_dir/static"

if [ "$run_tests" = 1 ]; then
  cmake --build "$release_dir" --parallel "$jobs" --target marlox-tests
  ctest --test-dir "$release_dir" --output-on-failure --parallel "$jobs"
fi
