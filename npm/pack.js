#!/usr/bin/env node
'use strict';
// Builds the npm packages of a release as the tarballs `npm publish` uploads:
//   node npm/pack.js VERSION OUT_DIR NOTICE x64=DIR arm64=DIR
// the launcher `marlox-lint` (npm/marlox-lint/, every version field set to VERSION, its
// platform packages pinned exactly) and one `@marlox-lint/cli-linux-CPU` per DIR holding
// the static `marlox-lint` and `marlox-lint-lsp`, with the licence NOTICE beside them.
// It then writes npm/action/linux-CPU/package-lock.json for each platform: the GitHub
// Action installs that exact platform package, checked against the sha512 of the tarball
// built here.
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const SCOPE = '@marlox-lint';
const REGISTRY = 'https://registry.npmjs.org';
const here = __dirname;

function writeJson(file, value) {
  fs.writeFileSync(file, JSON.stringify(value, null, 2) + '\n');
}

// `npm pack` of DIR into OUT_DIR; returns the tarball's path.
function pack(dir, outDir) {
  const output = execFileSync('npm', ['pack', '--json', '--pack-destination', outDir], {
    cwd: dir,
    encoding: 'utf8',
  });
  return path.join(outDir, JSON.parse(output)[0].filename);
}

function stagePlatform(stage, cpu, binDir, version, notice) {
  const dir = path.join(stage, `cli-linux-${cpu}`);
  fs.mkdirSync(path.join(dir, 'bin'), { recursive: true });
  for (const name of ['marlox-lint', 'marlox-lint-lsp']) {
    fs.copyFileSync(path.join(binDir, name), path.join(dir, 'bin', name));
    fs.chmodSync(path.join(dir, 'bin', name), 0o755);
  }
  fs.copyFileSync(notice, path.join(dir, 'copyright'));
  fs.chmodSync(path.join(dir, 'copyright'), 0o644);
  const manifest = {
    name: `${SCOPE}/cli-linux-${cpu}`,
    version,
    description: `The marlox-lint binaries for Linux on ${cpu} (any libc: linked statically)`,
    license: 'UNLICENSED',
    os: ['linux'],
    cpu: [cpu],
    files: ['bin', 'copyright'],
    preferUnplugged: true,
  };
  writeJson(path.join(dir, 'package.json'), manifest);
  return { dir, manifest };
}

function stageLauncher(stage, version, cpus) {
  const dir = path.join(stage, 'marlox-lint');
  fs.cpSync(path.join(here, 'marlox-lint'), dir, { recursive: true });
  const manifest = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
  manifest.version = version;
  const pinned = Object.keys(manifest.optionalDependencies);
  const expected = cpus.map((cpu) => `${SCOPE}/cli-linux-${cpu}`);
  if (pinned.sort().join() !== expected.sort().join()) {
    throw new Error(`npm/marlox-lint/package.json names ${pinned}, but the binaries are ${expected}`);
  }
  for (const name of pinned) manifest.optionalDependencies[name] = version;
  writeJson(path.join(dir, 'package.json'), manifest);
  return { dir, manifest };
}

// The lock entry npm writes for a platform package installed from the public registry.
function lockEntry(manifest, tarball) {
  const base = manifest.name.split('/').pop();
  const digest = crypto.createHash('sha512').update(fs.readFileSync(tarball)).digest('base64');
  return {
    version: manifest.version,
    resolved: `${REGISTRY}/${manifest.name}/-/${base}-${manifest.version}.tgz`,
    integrity: `sha512-${digest}`,
    cpu: manifest.cpu,
    license: manifest.license,
    os: manifest.os,
  };
}

// npm/action/linux-CPU/: what the GitHub Action installs on a runner of that CPU, the
// platform package alone (the action runs its binary directly), pinned by its sha512.
function writeActionLock(platform) {
  const { name, version, cpu } = platform.manifest;
  const dir = path.join(here, 'action', `linux-${cpu[0]}`);
  fs.mkdirSync(dir, { recursive: true });
  const root = {
    name: `marlox-lint-action-linux-${cpu[0]}`,
    private: true,
    description: 'What the GitHub Action installs on this platform; written by npm/pack.js',
    dependencies: { [name]: version },
  };
  writeJson(path.join(dir, 'package.json'), root);
  const packages = {
    '': { name: root.name, dependencies: root.dependencies },
    [`node_modules/${name}`]: lockEntry(platform.manifest, platform.tarball),
  };
  writeJson(path.join(dir, 'package-lock.json'),
            { name: root.name, lockfileVersion: 3, requires: true, packages });
}

function main() {
  const [version, out, notice, ...binaries] = process.argv.slice(2);
  if (!version || !out || !notice || binaries.length === 0) {
    throw new Error('usage: pack.js VERSION OUT_DIR NOTICE CPU=DIR...');
  }
  const outDir = path.resolve(out);
  fs.mkdirSync(outDir, { recursive: true });
  const stage = fs.mkdtempSync(path.join(os.tmpdir(), 'marlox-npm-'));
  try {
    const platforms = binaries.map((argument) => {
      const [cpu, binDir] = argument.split(/=(.*)/s);
      const platform = stagePlatform(stage, cpu, binDir, version, notice);
      return { ...platform, tarball: pack(platform.dir, outDir) };
    });
    const launcher = stageLauncher(stage, version, platforms.map((p) => p.manifest.cpu[0]));
    launcher.tarball = pack(launcher.dir, outDir);
    for (const platform of platforms) writeActionLock(platform);
    for (const built of [launcher, ...platforms]) console.log(`release: built ${built.tarball}`);
  } finally {
    fs.rmSync(stage, { recursive: true, force: true });
  }
}

main();
