#!/usr/bin/env node
// Checks the page of `marlox-lint --format html` in a real browser (Debian's chromium,
// headless, driven by the pinned puppeteer-core): the report of a scratch workspace and of
// a real code corpus load without console errors or network requests, the unit table sorts
// and filters, the treemap zooms, a unit's link opens its annotated source, and a file
// named like markup renders as text. Screenshots go to --out for a person to look at.
//
// Usage: node check.js --binary PATH --out DIR [--corpus DIR]
//   --corpus: a large tree to report on as well, with its page size and load time printed
//   (for example the Go standard library of scripts/bench.sh).
// Exit status 77 tells CTest that the check was skipped (no browser on this machine).
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");
const { pathToFileURL } = require("url");

const SKIP = 77;

function options() {
  const args = process.argv.slice(2);
  const parsed = {};
  for (let i = 0; i < args.length; i += 2) parsed[args[i].replace(/^--/, "")] = args[i + 1];
  if (!parsed.binary || !parsed.out) {
    console.error("usage: node check.js --binary PATH --out DIR [--corpus DIR]");
    process.exit(2);
  }
  return parsed;
}

function findChromium() {
  const candidates = [process.env.CHROMIUM, "/usr/bin/chromium", "/usr/bin/chromium-browser"];
  return candidates.find((candidate) => candidate && fs.existsSync(candidate));
}

function scratch(prefix) {
  return fs.mkdtempSync(path.join(process.env.TMPDIR || os.tmpdir(), prefix));
}

function write(root, relative, text) {
  const file = path.join(root, relative);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

// A Go function of `score` flat if statements, so it scores exactly `score`.
function goFunc(name, score) {
  let body = "func " + name + "(x int) int {\n";
  for (let i = 0; i < score; i++) body += "\tif x == " + i + " {\n\t\tx++\n\t}\n";
  return body + "\treturn x\n}\n";
}

const HOSTILE = "<img src=x onerror=alert(1)>.go";

function nested(name) {
  return "func " + name + "(xs [][]int) int {\n\tn := 0\n\tfor _, row := range xs {\n" +
    "\t\tfor _, x := range row {\n\t\t\tif x > 0 && x < 9 || x == 42 {\n\t\t\t\tn++\n" +
    "\t\t\t} else if x < 0 {\n\t\t\t\tn--\n\t\t\t}\n\t\t}\n\t}\n" + "\treturn n\n}\n";
}

function scratchWorkspace() {
  const root = scratch("marlox-html-");
  write(root, "server/handler.go", "package server\n\n" + goFunc("Route", 22) + "\n" + nested("Count") + "\n" + goFunc("small", 2));
  write(root, "server/store/cache.go", "package store\n\n" + goFunc("Evict", 12) + "\n" + goFunc("Load", 17));
  write(root, "server/" + HOSTILE, "package server\n\n" + goFunc("Hostile", 19));
  write(root, "web/app.ts", "export function pick(a: number): number {\n  if (a > 1) { return 1; }\n  return a > 0 ? 2 : 3;\n}\n");
  // A history, so that the hot spots are drawn.
  const git = (...args) => spawnSync("git", ["-C", root, "-c", "user.name=t", "-c", "user.email=t@example.com", ...args], { stdio: "ignore" });
  if (git("init", "-q").status === 0) {
    git("add", "-A");
    git("commit", "-q", "-m", "one");
    fs.appendFileSync(path.join(root, "server/handler.go"), "// touched\n");
    git("commit", "-q", "-am", "two");
  }
  return root;
}

// A subset of real code that is always at hand: puppeteer-core's own JavaScript.
function realCorpus() {
  const root = scratch("marlox-html-corpus-");
  const source = path.join(__dirname, "node_modules", "puppeteer-core", "lib", "esm", "puppeteer");
  for (const dir of ["api", "cdp", "common"]) {
    const from = path.join(source, dir);
    if (!fs.existsSync(from)) continue;
    fs.mkdirSync(path.join(root, dir), { recursive: true });
    for (const name of fs.readdirSync(from)) {
      if (name.endsWith(".js")) fs.copyFileSync(path.join(from, name), path.join(root, dir, name));
    }
  }
  return root;
}

function report(binary, cwd, args, file) {
  const started = process.hrtime.bigint();
  const result = spawnSync(binary, ["--format", "html", ...args], { cwd, maxBuffer: 1 << 30 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (result.status !== 0 && result.status !== 1) {
    throw new Error("marlox-lint failed with " + result.status + ": " + (result.error || result.stderr));
  }
  fs.writeFileSync(file, result.stdout);
  return { bytes: result.stdout.length, seconds };
}

let failures = 0;
function check(condition, what) {
  if (condition) {
    console.log("ok   " + what);
  } else {
    console.log("FAIL " + what);
    failures++;
  }
}

// Opens a page and keeps what it says: console errors, uncaught errors, dialogs and every
// request that leaves the file.
async function open(browser, file) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  const seen = { errors: [], dialogs: [], requests: [] };
  page.on("console", (message) => { if (message.type() === "error") seen.errors.push(message.text()); });
  page.on("pageerror", (error) => seen.errors.push(String(error)));
  page.on("dialog", async (dialog) => { seen.dialogs.push(dialog.message()); await dialog.dismiss(); });
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    const url = request.url();
    if (url.startsWith("file:") || url.startsWith("data:") || url.startsWith("about:")) {
      request.continue();
    } else {
      seen.requests.push(url);
      request.abort();
    }
  });
  const started = Date.now();
  await page.goto(pathToFileURL(file).href, { waitUntil: "load" });
  await page.waitForSelector("table.units tbody");
  seen.loadMs = Math.round(await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd)) || Date.now() - started;
  return { page, seen };
}

const texts = (page, selector) => page.$$eval(selector, (nodes) => nodes.map((node) => node.textContent));

async function checkTable(page) {
  const scores = async () => (await texts(page, "table.units tbody td.score")).map(Number);
  let list = await scores();
  check(list.length > 0 && list.every((s, i) => i === 0 || list[i - 1] >= s), "units start sorted by score, highest first");
  await page.click('th[data-sort="score"]');
  list = await scores();
  check(list.every((s, i) => i === 0 || list[i - 1] <= s), "a click on Score sorts lowest first");
  await page.click('th[data-sort="name"]');
  const names = await texts(page, "table.units tbody td.name");
  check(names.every((n, i) => i === 0 || names[i - 1] <= n), "a click on Unit sorts by name");
  await page.click('th[data-sort="file"]');
  const files = await texts(page, "table.units tbody td.path");
  const paths = files.map((f) => f.replace(/:\d+$/, ""));
  check(paths.every((p, i) => i === 0 || paths[i - 1] <= p), "a click on File sorts by path");
  await page.select('select[data-filter="status"]', "3");
  const statuses = await page.$$eval("table.units tbody tr", (rows) => rows.map((row) => row.dataset.status));
  check(statuses.length > 0 && statuses.every((s) => s === "3"), "the status filter keeps units under their threshold only");
  await page.select('select[data-filter="status"]', "0");
  const breaches = await page.$$eval("table.units tbody tr", (rows) => rows.map((row) => row.dataset.status));
  check(breaches.length > 0 && breaches.every((s) => s === "0"), "the status filter keeps breaches only");
  await page.select('select[data-filter="status"]', "");
  await page.type('input[type="search"]', "handler.go");
  const found = await texts(page, "table.units tbody td.path");
  check(found.length > 0 && found.every((f) => f.includes("handler.go")), "the search box filters by path");
  await page.$eval('input[type="search"]', (input) => { input.value = ""; input.dispatchEvent(new Event("input")); });
}

async function checkTreemap(page) {
  const crumbs = () => page.$eval(".crumbs", (node) => node.textContent);
  const before = await crumbs();
  const dir = await page.$(".treemap > .tm.dir");
  check(dir !== null, "the treemap draws directories");
  if (!dir) return;
  const name = await dir.evaluate((node) => node.dataset.dir);
  await dir.click();
  const after = await crumbs();
  check(after !== before && after.includes(name.split("/").pop()), "a click on a directory zooms into it (" + name + ")");
  const tiles = await page.$$eval(".treemap .tm.file", (nodes) => nodes.length);
  check(tiles > 0, "the zoomed treemap shows files");
  await page.$$eval(".crumbs a", (links) => links[0] && links[0].click());
  check((await crumbs()) === before, "the first crumb zooms back out");
}

async function checkSource(page, unitName) {
  const link = await page.$$eval("table.units tbody tr", (rows, name) => {
    const row = rows.find((r) => r.querySelector("td.name").textContent === name);
    const a = row && row.querySelector("td.path a");
    return a ? a.getAttribute("href") : null;
  }, unitName);
  check(link !== null && /^#src\/\d+\/\d+$/.test(link), "the row of " + unitName + " links to its source");
  if (!link) return;
  await page.click('a[href="' + link + '"]');
  await page.waitForSelector("table.code");
  const banner = await page.$$eval(".banner", (nodes) => nodes.map((node) => node.textContent));
  check(banner.some((text) => text.startsWith(unitName + " scores ") && /threshold \d+/.test(text)), "the source shows the unit's score and threshold at its first line");
  const increments = await texts(page, ".inc");
  check(increments.length > 0 && increments.every((t) => /^\+\d+ /.test(t)), "the source carries increments such as " + increments.slice(0, 2).join(", "));
}

async function scratchChecks(browser, binary, out) {
  const root = scratchWorkspace();
  const file = path.join(out, "scratch.html");
  // Below the threshold of 8, Count (9) is a breach with nested increments to show.
  report(binary, root, ["--all", "--over", "8"], file);
  const { page, seen } = await open(browser, file);
  check((await page.title()).startsWith("Cognitive complexity"), "the page has its title");
  await page.screenshot({ path: path.join(out, "overview.png") });
  await checkTable(page);
  await checkTreemap(page);
  const hostile = await page.$$eval("table.units tbody td.path", (cells, name) => cells.some((cell) => cell.textContent.startsWith("server/" + name)), HOSTILE);
  check(hostile, "a file named like markup is listed as text");
  check((await page.$$eval("img", (nodes) => nodes.length)) === 0, "no element comes from a file name");
  check((await page.$("#hotspots")) !== null, "hot spots are drawn for a git repository");
  await checkSource(page, "Count");
  await page.screenshot({ path: path.join(out, "source.png") });
  await page.goto(pathToFileURL(file).href + "#units");
  await checkSource(page, "Hostile");
  const heading = await page.$eval(".source-head h2", (node) => node.textContent);
  check(heading === "server/" + HOSTILE, "the source view of that file names it as text");
  check(seen.dialogs.length === 0, "no dialog opened");
  check(seen.requests.length === 0, "the page requested nothing from the network " + seen.requests.join(" "));
  check(seen.errors.length === 0, "no console errors " + seen.errors.join(" | "));
  await page.close();
  fs.rmSync(root, { recursive: true, force: true });
}

async function corpusChecks(browser, binary, out, root, name, args = ["--all"]) {
  const file = path.join(out, name + ".html");
  const made = report(binary, root, args, file);
  const { page, seen } = await open(browser, file);
  console.log("     " + name + ": " + (made.bytes / 1048576).toFixed(1) + " MiB written in " + made.seconds.toFixed(2) + " s, loaded in " + seen.loadMs + " ms");
  const rows = await page.$$eval("table.units tbody tr", (nodes) => nodes.length);
  check(rows > 0, name + ": the table lists units");
  await checkTreemap(page);
  const first = await page.$("table.units tbody td.path a");
  if (first) {
    await first.click();
    await page.waitForSelector("table.code");
    check((await page.$$eval(".banner", (nodes) => nodes.length)) > 0, name + ": a unit's source view opens");
  }
  check(seen.requests.length === 0, name + ": nothing requested from the network");
  check(seen.errors.length === 0, name + ": no console errors " + seen.errors.join(" | "));
  await page.close();
}

async function main() {
  const opts = options();
  opts.binary = path.resolve(opts.binary);
  opts.out = path.resolve(opts.out);
  const chromium = findChromium();
  if (!chromium) {
    console.log("skipped: chromium is not installed (scripts/setup.sh installs it)");
    process.exit(SKIP);
  }
  const puppeteer = require("puppeteer-core");
  fs.mkdirSync(opts.out, { recursive: true });
  const profile = scratch("marlox-html-profile-");
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  try {
    await scratchChecks(browser, opts.binary, opts.out);
    const corpus = realCorpus();
    await corpusChecks(browser, opts.binary, opts.out, corpus, "corpus");
    fs.rmSync(corpus, { recursive: true, force: true });
    if (opts.corpus) {
      await corpusChecks(browser, opts.binary, opts.out, path.resolve(opts.corpus), "large", []);
      await corpusChecks(browser, opts.binary, opts.out, path.resolve(opts.corpus), "large-all");
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log("screenshots: " + path.join(opts.out, "overview.png") + ", " + path.join(opts.out, "source.png"));
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
