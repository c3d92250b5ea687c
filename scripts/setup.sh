#!/usr/bin/env bash
# Installs what a fresh machine lacks: the Debian build dependencies, the pinned
# tree-sitter sources and the tools the tests use. Safe to run any number of times.
#   scripts/setup.sh [--build-only]   (--build-only: what building the release package
#   needs, without the test tools; the GitHub Action builds that way)
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=0
case "${1:-}" in
  --build-only) build_only=1 ;;
  "") ;;
  *)
    echo "setup: unknown argument \`$1'; expected --build-only" >&2
    exit 2
    ;;
esac

packages=(g++ cmake make pkg-config git libgtest-dev libcli11-dev libtomlplusplus-dev
          nlohmann-json3-dev libxxhash-dev libsqlite3-dev nodejs npm
          dpkg-dev)  # the release package (scripts/release.sh, packaging/)
if [ "$build_only" = 0 ]; then
  packages+=(clang-format)  # scripts/format-check.sh, which scripts/test.sh runs
  packages+=(clang-tidy)  # scripts/tidy-check.sh, which scripts/test.sh runs
  packages+=(python3-editorconfig)  # scripts/editorconfig-check.sh, which scripts/test.sh runs
  packages+=(lintian mandoc bash-completion zsh fish)  # the package and install checks
  packages+=(pre-commit python3-yaml)  # the pre-commit and GitHub Action integration tests
  packages+=(neovim)  # the editor server's end-to-end test
  packages+=(chromium)  # the HTML report's browser check
  packages+=(python3-jsonschema)  # the CI report formats' schemas (tools/report-schemas)
  packages+=(python3-junitparser libxml2-utils)  # the JUnit reader and the Checkstyle schema check
fi
missing=()
for p in "${packages[@]}"; do
  # nodejs/npm may come from outside Debian; a working command is enough.
  case "$p" in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install \
    -y -qq "${missing[@]}" >/dev/null
fi

# Reinstall the grammar sources only when the lock file changed since the last install.
stamp=node_modules/.marlox-lock-stamp
if ! [ -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  echo "setup: installing pinned tree-sitter sources (npm ci)"
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
[ "$build_only" = 1 ] && exit 0

# The SARIF Multitool that the tests validate SARIF logs with, pinned in its own lock file.
# Its install script only marks the binary executable, which is done here instead.
validator=tools/sarif-validator
validator_stamp=$validator/node_modules/.marlox-lock-stamp
if ! [ -f "$validator_stamp" ] || ! cmp -s "$validator/package-lock.json" "$validator_stamp"; then
  echo "setup: installing the pinned SARIF validator (npm ci)"
  (cd "$validator" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  chmod u+x "$validator/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool"
  cp "$validator/package-lock.json" "$validator_stamp"
fi

# The GitHub Actions validator that the tests check action.yml and the documented workflows
# with, pinned in its own lock file; it needs no install script.
action_validator=tools/action-validator
action_validator_stamp=$action_validator/node_modules/.marlox-lock-stamp
if ! [ -f "$action_validator_stamp" ] ||
   ! cmp -s "$action_validator/package-lock.json" "$action_validator_stamp"; then
  echo "setup: installing the pinned GitHub Actions validator (npm ci)"
  (cd "$action_validator" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$action_validator/package-lock.json" "$action_validator_stamp"
fi

# The validator of reviewdog's diagnostic format that the tests check rdjsonl reports with,
# pinned in its own lock file; it needs no install script.
rdformat_validator=tools/rdformat-validator
rdformat_validator_stamp=$rdformat_validator/node_modules/.marlox-lock-stamp
if ! [ -f "$rdformat_validator_stamp" ] ||
   ! cmp -s "$rdformat_validator/package-lock.json" "$rdformat_validator_stamp"; then
  echo "setup: installing the pinned reviewdog format validator (npm ci)"
  (cd "$rdformat_validator" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$rdformat_validator/package-lock.json" "$rdformat_validator_stamp"
fi

# puppeteer-core, which the tests drive chromium with to check the HTML report, pinned in
# its own lock file. It downloads no browser: the tests use Debian's chromium.
html_check=tools/html-check
html_check_stamp=$html_check/node_modules/.marlox-lock-stamp
if ! [ -f "$html_check_stamp" ] || ! cmp -s "$html_check/package-lock.json" "$html_check_stamp"; then
  echo "setup: installing the pinned browser driver of the HTML check (npm ci)"
  (cd "$html_check" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$html_check/package-lock.json" "$html_check_stamp"
fi

# The CI formats' readers, each pinned in its own lock file, none with an install script:
# xunit-viewer, which reads the JUnit report as a dashboard does, and the Azure Pipelines
# Task SDK, whose command parser reads the azure format's logging commands.
for reader in tools/junit-viewer tools/azure-task-lib; do
  reader_stamp=$reader/node_modules/.marlox-lock-stamp
  if ! [ -f "$reader_stamp" ] || ! cmp -s "$reader/package-lock.json" "$reader_stamp"; then
    echo "setup: installing the pinned reader in $reader (npm ci)"
    (cd "$reader" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    cp "$reader/package-lock.json" "$reader_stamp"
  fi
done
