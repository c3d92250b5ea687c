'use strict';
// Runs the marlox-lint binary of this platform's package with this process's arguments,
// standard streams and environment, forwards the signals a terminal or a supervisor sends,
// and ends as the binary ended: with its exit status, or killed by the same signal.
const { spawn } = require('node:child_process');
const { constants } = require('node:os');
const path = require('node:path');

// The platform packages: optional dependencies that npm installs only where `os` and `cpu`
// match. The binaries are linked statically, so any libc will do.
const PLATFORMS = {
  'linux x64': '@marlox-lint/cli-linux-x64',
  'linux arm64': '@marlox-lint/cli-linux-arm64',
};
const DOWNLOADS =
  'the release tarballs marlox-lint-VERSION-linux-x86_64.tar.gz and ' +
  'marlox-lint-VERSION-linux-aarch64.tar.gz, the Debian package, or a build from source ' +
  '(see "Install" in the README)';
// (Not SIGUSR1, which starts Node.js's inspector.)
const FORWARDED = ['SIGINT', 'SIGTERM', 'SIGHUP', 'SIGQUIT', 'SIGUSR2'];

function fail(message) {
  process.stderr.write(`marlox-lint: ${message}\n`);
  process.exit(1);
}

function platformBinary(name) {
  const platform = `${process.platform} ${process.arch}`;
  const pkg = PLATFORMS[platform];
  if (!pkg) {
    fail(`no binary for this platform (${platform}): the npm packages carry linux x64 and ` +
         `linux arm64; elsewhere use ${DOWNLOADS}`);
  }
  let manifest;
  try {
    manifest = require.resolve(`${pkg}/package.json`);
  } catch {
    fail(`${pkg}, the binary of this platform, is not installed: npm installs it as an ` +
         `optional dependency of marlox-lint, so install again without --omit=optional ` +
         `(or --no-optional)`);
  }
  return path.join(path.dirname(manifest), 'bin', name);
}

// Runs NAME, or the binary that the environment variable OVERRIDE names.
function launch(name, override) {
  const binary = process.env[override] || platformBinary(name);
  const child = spawn(binary, process.argv.slice(2), { stdio: 'inherit' });
  const forward = (signal) => child.kill(signal);
  for (const signal of FORWARDED) process.on(signal, forward);
  child.on('error', (error) => fail(`cannot run ${binary}: ${error.message}`));
  child.on('exit', (code, signal) => {
    for (const forwarded of FORWARDED) process.removeListener(forwarded, forward);
    if (signal) {
      process.kill(process.pid, signal);
      // A signal this process ignores ends it as a shell reports a killed child.
      setTimeout(() => process.exit(128 + constants.signals[signal]), 100);
      return;
    }
    process.exit(code);
  });
}

module.exports = { launch };
