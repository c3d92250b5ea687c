#!/usr/bin/env bash
# The npm packages of dist/npm/ end to end, through a real registry: a private registry
# (verdaccio, pinned in tools/npm-registry/) on a loopback port, the packages published to
# it, then installed in scratch projects as users install them:
#   packaging/check-npm.sh SOURCE_DIR RELEASE_DIR AARCH64_DIR
#   (build-release/ and build-release-aarch64/, whose static/ dist/npm/ packed)
#   - `npm install --save-dev marlox-lint` installs the launcher and this platform's
#     binary only; `npx marlox-lint` reports what the release binary reports, and
#     `npx marlox-lint-lsp` answers `initialize`;
#   - the launcher passes arguments, standard input and the exit status through, forwards
#     SIGTERM, ends by the signal that ended the binary, runs MARLOX_LINT_BINARY instead
#     when set, and says what to do on another platform or without the platform package;
#   - `npm install --cpu=arm64` resolves the arm64 package, whose binary runs under
#     qemu-user-static;
#   - the GitHub Action's lock files (npm/action/) install exactly the published tarballs;
#   - the launcher's cost per run is printed (the median of alternating runs).
# Exits with 77 (skipped) when npm is missing or the registry cannot be installed.
set -euo pipefail
source_dir=$(realpath "$1")
release_dir=$(realpath "$2")
release_binary=$release_dir/marlox-lint/marlox-lint
aarch64_dir=$(realpath "$3")
version=$(sed -n 's/^project(marlox-lint VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
packages=$source_dir/dist/npm

fail() {
  echo "check-npm: $*" >&2
  exit 1
}

command -v npm >/dev/null || { echo "check-npm: skipped: npm is not installed"; exit 77; }
[ -f "$packages/marlox-lint-$version.tgz" ] || fail "no $packages/marlox-lint-$version.tgz (scripts/release.sh builds it)"

# The registry, pinned in its own lock file; installed on first use.
registry_tool=$source_dir/tools/npm-registry
stamp=$registry_tool/node_modules/.marlox-lock-stamp
if ! [ -f "$stamp" ] || ! cmp -s "$registry_tool/package-lock.json" "$stamp"; then
  echo "check-npm: installing the pinned npm registry (npm ci in tools/npm-registry)"
  if ! (cd "$registry_tool" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error); then
    echo "check-npm: skipped: the pinned registry (verdaccio) cannot be installed here"
    exit 77
  fi
  cp "$registry_tool/package-lock.json" "$stamp"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marlox-npm.XXXXXX")
registry_pid=
cleanup() {
  [ -z "$registry_pid" ] || kill "$registry_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
registry=http://127.0.0.1:$port/
cat >"$scratch/registry.yaml" <<EOF
storage: $scratch/storage
auth:
  htpasswd:
    file: $scratch/htpasswd
    max_users: 1
uplinks: {}
max_body_size: 200mb
packages:
  '**':
    access: \$all
    publish: \$authenticated
log: { type: stdout, format: pretty, level: warn }
EOF
node "$registry_tool/node_modules/verdaccio/bin/verdaccio" --config "$scratch/registry.yaml" \
  --listen "127.0.0.1:$port" >"$scratch/registry.log" 2>&1 &
registry_pid=$!

# Once the registry answers, a user of its own signs up; its token is printed.
sign_up='
const registry = process.argv[1];
async function main() {
  for (let tries = 0; ; tries++) {
    try {
      if ((await fetch(`${registry}-/ping`)).ok) break;
    } catch (error) {
      if (tries === 100) throw error;
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  const answer = await fetch(`${registry}-/user/org.couchdb.user:release-check`, {
    method: "PUT",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ name: "release-check", password: "release-check" }),
  });
  console.log((await answer.json()).token);
}
main().catch((error) => { console.error(error.message); process.exit(1); });'
token=$(node -e "$sign_up" "$registry") ||
  fail "the registry did not start: $(cat "$scratch/registry.log")"

# npm's settings for every command below: this registry, that user, a fresh cache, none of
# the machine's own npm configuration.
printf 'registry=%s\n//127.0.0.1:%s/:_authToken=%s\n' "$registry" "$port" "$token" >"$scratch/npmrc"
export npm_config_userconfig=$scratch/npmrc npm_config_cache=$scratch/npm-cache
export npm_config_audit=false npm_config_fund=false npm_config_update_notifier=false

for tarball in "$packages"/marlox-lint-cli-linux-*.tgz "$packages/marlox-lint-$version.tgz"; do
  npm publish --access public --loglevel=error "$tarball" >/dev/null
done
echo "check-npm: published $(ls "$packages" | tr '\n' ' ')to $registry"

new_project() {
  mkdir -p "$scratch/$1"
  (cd "$scratch/$1" && npm init -y >/dev/null)
}

# --- npm install --save-dev marlox-lint
new_project app
cd "$scratch/app"
npm install --save-dev --loglevel=error "marlox-lint" >/dev/null
[ -x node_modules/@marlox-lint/cli-linux-x64/bin/marlox-lint ] || fail "the x64 package was not installed"
[ ! -e node_modules/@marlox-lint/cli-linux-arm64 ] || fail "the arm64 package was installed on x64"
grep -q '"node_modules/@marlox-lint/cli-linux-arm64"' package-lock.json ||
  fail "the lock file does not record the arm64 package for other platforms"
[ "$(node -p 'require("./package.json").devDependencies["marlox-lint"]')" = "^$version" ] ||
  fail "marlox-lint was not saved as a development dependency"

tree=$source_dir/marlox-lang-ts/fixtures
status=0
npx marlox-lint --all --format json "$tree" >"$scratch/npx.json" || status=$?
expected_status=0
"$release_binary" --all --format json "$tree" >"$scratch/release.json" || expected_status=$?
[ "$status" = "$expected_status" ] || fail "npx marlox-lint exited with $status, the release binary with $expected_status"
cmp -s "$scratch/npx.json" "$scratch/release.json" || fail "npx marlox-lint reports differently from the release binary"

answer=$("$source_dir/packaging/lsp-session.sh" npx marlox-lint-lsp 2>&1) ||
  fail "npx marlox-lint-lsp did not answer initialize and shutdown: $answer"
echo "check-npm: npx marlox-lint reports as the release binary; npx marlox-lint-lsp answers"

# --- The launcher's plumbing, with MARLOX_LINT_BINARY naming a stand-in.
stand_in=$scratch/stand-in
cat >"$stand_in" <<'EOF'
#!/bin/sh
case "$1" in
  args) shift; printf '[%s]\n' "$@" ;;
  stdin) cat ;;
  status) exit 7 ;;
  term) trap 'echo terminated >"$2"; exit 9' TERM; : >"$3"; while :; do sleep 0.05; done ;;
  kill) kill -KILL $$ ;;
esac
EOF
chmod +x "$stand_in"
launcher=node_modules/.bin/marlox-lint
export MARLOX_LINT_BINARY=$stand_in
[ "$("$launcher" args 'a b' '$(touch pwned)' '' "*")" = "$(printf '[a b]\n[$(touch pwned)]\n[]\n[*]')" ] ||
  fail "the arguments did not reach the binary unchanged"
[ ! -e pwned ] || fail "an argument ran as a command"
[ "$(printf 'line\0binary' | "$launcher" stdin | od -c)" = "$(printf 'line\0binary' | od -c)" ] ||
  fail "standard input did not reach the binary"
status=0; "$launcher" status || status=$?
[ "$status" = 7 ] || fail "the exit status 7 came out as $status"
"$launcher" term "$scratch/terminated" "$scratch/ready" &
pid=$!
for _ in $(seq 200); do [ -e "$scratch/ready" ] && break; sleep 0.05; done
kill -TERM "$pid"
status=0; wait "$pid" || status=$?
[ "$status" = 9 ] && [ -s "$scratch/terminated" ] || fail "SIGTERM was not forwarded (status $status)"
# (A subshell of its own reaps the killed launcher, so that bash's notice goes nowhere.)
status=0; ("$launcher" kill; exit $?) 2>/dev/null || status=$?
[ "$status" = 137 ] || fail "a binary killed by SIGKILL should end the launcher alike, not with $status"
unset MARLOX_LINT_BINARY
status=0
MARLOX_LINT_LSP_BINARY=$stand_in node_modules/.bin/marlox-lint-lsp status || status=$?
[ "$status" = 7 ] || fail "MARLOX_LINT_LSP_BINARY did not choose the editor server's binary"

printf 'Object.defineProperty(process, "platform", { value: "darwin" });\n' >"$scratch/darwin.js"
status=0
message=$(node --require "$scratch/darwin.js" node_modules/marlox-lint/bin/marlox-lint.js 2>&1) ||
  status=$?
[ "$status" = 1 ] && [[ $message == *"(darwin x64)"* && $message == *"tar.gz"* ]] ||
  fail "another platform should name itself and the downloads, not: $message"
echo "check-npm: the launcher passes arguments, input, statuses and signals through"

new_project no-optional
cd "$scratch/no-optional"
npm install --save-dev --omit=optional --loglevel=error marlox-lint >/dev/null
status=0
message=$(npx marlox-lint --version 2>&1) || status=$?
[ "$status" = 1 ] && [[ $message == *"@marlox-lint/cli-linux-x64"*"--omit=optional"* ]] ||
  fail "without the platform package the launcher should say which and why, not: $message"

# --- An arm64 install.
new_project arm64
cd "$scratch/arm64"
npm install --save-dev --cpu=arm64 --loglevel=error marlox-lint >/dev/null
arm64_binary=node_modules/@marlox-lint/cli-linux-arm64/bin/marlox-lint
[ -x "$arm64_binary" ] && [ ! -e node_modules/@marlox-lint/cli-linux-x64 ] ||
  fail "npm install --cpu=arm64 did not resolve the arm64 package alone"
[[ $(file -b "$arm64_binary") == *"ARM aarch64"* ]] || fail "the arm64 package holds $(file -b "$arm64_binary")"
if command -v qemu-aarch64-static >/dev/null; then
  [ "$(qemu-aarch64-static "$arm64_binary" --version)" = "marlox-lint $version" ] ||
    fail "the arm64 binary does not say its version under qemu"
fi
echo "check-npm: npm install --cpu=arm64 resolves @marlox-lint/cli-linux-arm64"

# --- The GitHub Action's lock files name exactly the published tarballs. (npm checks the
# platform of a package that is not optional against this machine's: the arm64 one
# installs with --force, and its binary is compared with the release's.)
for cpu in x64 arm64; do
  mkdir -p "$scratch/action-$cpu"
  cp "$source_dir/npm/action/linux-$cpu/package.json" \
    "$source_dir/npm/action/linux-$cpu/package-lock.json" "$scratch/action-$cpu/"
  force=()
  [ "$cpu" = x64 ] || force=(--force)
  (cd "$scratch/action-$cpu" && npm ci "${force[@]}" --ignore-scripts --loglevel=error >/dev/null 2>&1) ||
    fail "the action's lock file for linux-$cpu does not install the published package"
done
cmp -s "$scratch/action-x64/node_modules/@marlox-lint/cli-linux-x64/bin/marlox-lint" \
  "$release_dir/static/marlox-lint" &&
  cmp -s "$scratch/action-arm64/node_modules/@marlox-lint/cli-linux-arm64/bin/marlox-lint" \
    "$aarch64_dir/static/marlox-lint" ||
  fail "the action's packages do not hold the release's static binaries"
echo "check-npm: the action's lock files install the published packages"

# --- What the launcher costs: wall and processor (user + system) milliseconds of a scan of
# a small project (this repository's fixtures, every language), the median of 9 runs of
# each alternating, straight, through the launcher and through npx.
cd "$scratch/app"
direct=node_modules/@marlox-lint/cli-linux-x64/bin/marlox-lint
measure() {
  local name=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$scratch/time" "$@" --format json \
    "$source_dir"/marlox-lang-*/fixtures >/dev/null 2>&1 || true
  awk '{printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000}' "$scratch/time" >>"$scratch/$name"
}
for _ in $(seq 9); do
  measure binary "$direct"
  measure launcher node_modules/.bin/marlox-lint
  measure npx npx marlox-lint
done
median() { cut -d' ' -f"$2" "$scratch/$1" | sort -n | sed -n 5p; }
echo "check-npm: a scan of the fixtures, median of 9, wall / processor ms:" \
  "binary $(median binary 1) / $(median binary 2)," \
  "launcher $(median launcher 1) / $(median launcher 2), npx $(median npx 1) / $(median npx 2)"
echo "check-npm: ok"
