// Script of the page that `marlox-lint --format html` writes; embedded into the binary.
// It draws everything from the JSON data block of the page. Text from the report (names,
// paths, source lines) only ever reaches the page as text nodes, never as markup.
"use strict";
(function () {
  const data = JSON.parse(document.getElementById("marlox-data").textContent);
  const STATUS = ["breach", "accepted by baseline", "accepted by marker", "under threshold"];
  // Positions of the records in the data block.
  const F = { path: 0, lang: 1, lines: 2, worst: 3, limit: 4, total: 5, units: 6, breaches: 7 };
  const U = { file: 0, line: 1, end: 2, name: 3, score: 4, limit: 5, lang: 6, domain: 7, status: 8, note: 9, incs: 10, extr: 11 };
  const PAGE = 200;

  const sources = new Map(data.sources.map((entry) => [entry[0], entry[1]]));
  // Whether the page holds the whole of a unit's lines, so that a link to it shows it.
  const shows = (unit) => (sources.get(unit[U.file]) || []).some(([first, lines]) => unit[U.line] >= first && unit[U.end] < first + lines.length);
  const unitsOfFile = new Map();
  data.listed.forEach((unit, index) => {
    if (!unitsOfFile.has(unit[U.file])) unitsOfFile.set(unit[U.file], []);
    unitsOfFile.get(unit[U.file]).push(index);
  });

  // ---- Building elements ----

  function el(tag, props, ...children) {
    const node = document.createElement(tag);
    if (props) {
      for (const [key, value] of Object.entries(props)) {
        if (key === "class") node.className = value;
        else if (key === "text") node.textContent = value;
        else if (key === "title") node.title = value;
        else if (key === "href") node.setAttribute("href", value);
        else if (key === "style") Object.assign(node.style, value);
        else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
        else node.setAttribute(key, value);
      }
    }
    for (const child of children) {
      if (child === null || child === undefined || child === false) continue;
      node.append(typeof child === "string" || typeof child === "number" ? String(child) : child);
    }
    return node;
  }

  // The SVG namespace as the HTML parser assigns it, so that the page names no URL at all.
  const SVG_NS = (function () {
    const holder = document.createElement("div");
    holder.innerHTML = "<svg></svg>";
    return holder.firstChild.namespaceURI;
  })();

  function svg(tag, attrs, text) {
    const node = document.createElementNS(SVG_NS, tag);
    for (const [key, value] of Object.entries(attrs || {})) node.setAttribute(key, String(value));
    if (text !== undefined) node.textContent = text;
    return node;
  }

  const number = (n) => n.toLocaleString("en-US");
  const plural = (n, one, many) => number(n) + " " + (n === 1 ? one : many);
  const sourceLink = (file, line) => "#src/" + file + "/" + line;

  // Colour of a worst score relative to its threshold: green well below it, amber near
  // it, orange to red above it, dark red at four times it and more.
  function heat(ratio) {
    const r = Math.max(0, Math.min(ratio, 4));
    if (r <= 1) {
      const t = r;
      return "hsl(" + (145 - 100 * t) + ", " + (38 + 40 * t) + "%, " + (74 - 12 * t) + "%)";
    }
    const t = (r - 1) / 3;
    return "hsl(" + (30 - 30 * t) + ", " + (80 - 12 * t) + "%, " + (56 - 22 * t) + "%)";
  }
  const ratioOf = (file) => file[F.worst] / Math.max(1, file[F.limit]);

  // ---- Totals ----

  function sumColumn(rows, column) {
    return rows.reduce((sum, row) => sum + row[column], 0);
  }
  const totals = {
    units: data.units,
    breaches: sumColumn(data.overview.languages, 2),
    baseline: sumColumn(data.overview.languages, 3),
    marker: sumColumn(data.overview.languages, 4),
  };

  // ---- Header ----

  function header() {
    const nav = el("nav", null,
      el("a", { href: "#overview", text: "Overview" }),
      el("a", { href: "#treemap", text: "Treemap" }),
      data.churn ? el("a", { href: "#hotspots", text: "Hot spots" }) : null,
      el("a", { href: "#units", text: "Units" }));
    return el("header", { class: "top" },
      el("h1", null, el("span", { class: "tool", text: "marlox-lint" }), "Cognitive complexity \u2014 " + data.title),
      el("div", { class: "sub", text: plural(data.units, "unit", "units") + " in " + plural(data.files.length, "file", "files") +
        " \u00b7 threshold " + data.histogram.threshold + (data.histogram.thresholds > 1 ? " (most units; some differ)" : "") +
        " \u00b7 marlox-lint " + data.version }),
      nav);
  }

  // ---- Overview ----

  function worstListed() {
    let best = null;
    for (const unit of data.listed) {
      if (!best || unit[U.score] > best[U.score]) best = unit;
    }
    return best;
  }

  function kpis() {
    const kpi = (label, value, detail, tone) =>
      el("div", { class: "card kpi" + (tone ? " " + tone : "") },
        el("div", { class: "label", text: label }), el("div", { class: "value", text: value }),
        detail ? el("div", { class: "detail", text: detail }) : null);
    const worst = worstListed();
    const worstDetail = worst ? data.files[worst[U.file]][F.path] + ":" + worst[U.line] : "nothing listed";
    return el("section", { class: "kpis", id: "overview" },
      kpi("Units", number(totals.units), plural(data.files.length, "file", "files")),
      kpi("Breaches", number(totals.breaches), totals.breaches ? "over the threshold, not accepted" : "nothing fails",
        totals.breaches ? "bad" : "good"),
      kpi("Accepted", number(totals.baseline + totals.marker),
        number(totals.baseline) + " by baseline \u00b7 " + number(totals.marker) + " by marker"),
      kpi("Worst listed", worst ? String(worst[U.score]) : "\u2013", worst ? worst[U.name] + " \u2014 " + worstDetail : worstDetail,
        worst && worst[U.status] === 0 ? "bad" : null));
  }

  function tally(title, rows) {
    const cell = (n, cls) => el("td", { class: "num" + (n === 0 ? " zero" : "") + (cls ? " " + cls : ""), text: number(n) });
    return [
      el("h3", { text: title }),
      el("table", { class: "tally" },
        el("thead", null, el("tr", null, el("th", { text: title.replace(/^By /, "") }), el("th", { class: "num", text: "Units" }),
          el("th", { class: "num", text: "Breaches" }), el("th", { class: "num", text: "Baseline" }), el("th", { class: "num", text: "Marker" }))),
        el("tbody", null, ...rows.map((row) => el("tr", null, el("td", { text: row[0] }), cell(row[1]), cell(row[2]), cell(row[3]), cell(row[4])))))];
  }

  // ---- Histogram ----

  // Bins of equal width that end exactly at the threshold, then one for everything past
  // three times it. Units scoring 0 are counted but not drawn.
  function bins(threshold) {
    const limit = Math.max(1, threshold);
    let width = Math.max(1, Math.ceil(limit / 6));
    while (limit % width !== 0) width++;
    const result = [];
    for (let low = 1; low <= limit * 3; low += width) result.push({ low, high: low + width - 1, count: 0 });
    const last = result[result.length - 1];
    result.push({ low: last.high + 1, high: Infinity, count: 0 });
    let zero = 0;
    for (const [score, count] of data.histogram.scores) {
      if (score === 0) { zero += count; continue; }
      const bin = result.find((b) => score >= b.low && score <= b.high);
      bin.count += count;
    }
    return { bins: result, zero };
  }

  function histogram() {
    const threshold = data.histogram.threshold;
    const { bins: list, zero } = bins(threshold);
    const W = 640, H = 250, left = 44, right = 10, top = 14, bottom = 38;
    const max = Math.max(1, ...list.map((b) => b.count));
    const y = (count) => count <= 0 ? 0 : (Math.log10(count + 1) / Math.log10(max + 1)) * (H - top - bottom);
    const step = (W - left - right) / list.length;
    const chart = svg("svg", { class: "histogram", viewBox: "0 0 " + W + " " + H, role: "img" });
    chart.append(svg("title", {}, "Units by score (logarithmic count)"));
    for (const tick of [1, 10, 100, 1000, 10000, 100000]) {
      if (tick > max) break;
      const ty = H - bottom - y(tick);
      chart.append(svg("line", { class: "grid", x1: left, x2: W - right, y1: ty, y2: ty }));
      chart.append(svg("text", { x: left - 6, y: ty + 4, "text-anchor": "end" }, tick >= 1000 ? tick / 1000 + "k" : String(tick)));
    }
    list.forEach((bin, i) => {
      const h = y(bin.count);
      const x = left + i * step;
      const label = bin.high === Infinity ? bin.low + "+" : bin.low === bin.high ? String(bin.low) : bin.low + "\u2013" + bin.high;
      const bar = svg("rect", { class: "bar " + (bin.low > threshold ? "over" : "under"), x: x + 1.5, y: H - bottom - h, width: Math.max(1, step - 3), height: h, rx: 2 });
      bar.append(svg("title", {}, "score " + label + ": " + plural(bin.count, "unit", "units")));
      chart.append(bar);
      if (i % Math.ceil(list.length / 12) === 0 || bin.high === Infinity) {
        chart.append(svg("text", { x: x + step / 2, y: H - bottom + 14, "text-anchor": "middle" }, label));
      }
    });
    chart.append(svg("line", { class: "axis", x1: left, x2: W - right, y1: H - bottom, y2: H - bottom }));
    const index = list.findIndex((b) => b.high >= threshold);
    const lx = left + (index + 1) * step;
    chart.append(svg("line", { class: "limit", x1: lx, x2: lx, y1: top - 4, y2: H - bottom }));
    chart.append(svg("text", { class: "limit-label", x: lx + 5, y: top + 8 }, "threshold " + threshold));
    chart.append(svg("text", { x: (W + left) / 2, y: H - 6, "text-anchor": "middle" }, "score"));
    return el("div", { class: "card" },
      el("h2", null, "Distribution of scores ", el("span", { class: "hint", text: "units per score range, logarithmic; " + plural(zero, "unit scores", "units score") + " 0 (not drawn)" })),
      chart);
  }

  function overviewSection() {
    return el("section", { class: "pair" }, histogram(),
      el("div", { class: "card" }, ...tally("By language", data.overview.languages), ...tally("By domain", data.overview.domains)));
  }

  // ---- Treemap ----

  // Directories and files by path; chains of single directories are folded into one.
  function buildTree() {
    const root = { name: "", dir: true, children: new Map(), value: 0, ratio: 0, units: 0, breaches: 0 };
    data.files.forEach((file, index) => {
      const parts = file[F.path].split("/").filter((part) => part !== "" && part !== ".");
      let node = root;
      parts.forEach((part, i) => {
        const leaf = i === parts.length - 1;
        const key = (leaf ? "f:" : "d:") + part;
        if (!node.children.has(key)) {
          node.children.set(key, leaf
            ? { name: part, dir: false, file: index, value: 0, ratio: 0, units: 0, breaches: 0 }
            : { name: part, dir: true, children: new Map(), value: 0, ratio: 0, units: 0, breaches: 0 });
        }
        node = node.children.get(key);
      });
    });
    (function total(node) {
      if (!node.dir) {
        const file = data.files[node.file];
        node.value = Math.max(1, file[F.lines]);
        node.ratio = ratioOf(file);
        node.units = file[F.units];
        node.breaches = file[F.breaches];
        return;
      }
      for (const child of node.children.values()) {
        child.parent = node;
        total(child);
        node.value += child.value;
        node.ratio = Math.max(node.ratio, child.ratio);
        node.units += child.units;
        node.breaches += child.breaches;
      }
      node.list = [...node.children.values()].sort((a, b) => b.value - a.value || (a.name < b.name ? -1 : 1));
    })(root);
    (function fold(node) {
      if (!node.dir) return;
      while (node !== root && node.list.length === 1 && node.list[0].dir) {
        const only = node.list[0];
        node.name += "/" + only.name;
        node.list = only.list;
      }
      for (const child of node.list) { child.parent = node; fold(child); }
    })(root);
    let top = root;
    while (top.list.length === 1 && top.list[0].dir) {
      top = top.list[0];
    }
    top.parent = null;
    top.title = top === root ? "(all files)" : top.name;
    return top;
  }

  function worstOf(rows) {
    let s = 0;
    for (const r of rows) s = Math.max(s, r);
    return s;
  }

  // Squarified layout of `nodes` (largest first) into the rectangle.
  function squarify(nodes, x, y, w, h) {
    const out = [];
    const total = nodes.reduce((sum, n) => sum + n.value, 0);
    if (total <= 0 || w <= 0 || h <= 0) return out;
    const scale = (w * h) / total;
    let row = [];
    let rowArea = 0;
    const worstRatio = (areas, sum, side) => {
      const big = worstOf(areas);
      const small = Math.min(...areas);
      return Math.max((side * side * big) / (sum * sum), (sum * sum) / (side * side * small));
    };
    const place = () => {
      if (w >= h) {
        const cw = rowArea / h;
        let cy = y;
        for (const n of row) { const nh = (n.value * scale) / cw; out.push({ node: n, x, y: cy, w: cw, h: nh }); cy += nh; }
        x += cw; w -= cw;
      } else {
        const ch = rowArea / w;
        let cx = x;
        for (const n of row) { const nw = (n.value * scale) / ch; out.push({ node: n, x: cx, y, w: nw, h: ch }); cx += nw; }
        y += ch; h -= ch;
      }
      row = [];
      rowArea = 0;
    };
    for (const n of nodes) {
      const area = n.value * scale;
      const side = Math.min(w, h);
      if (row.length === 0) { row.push(n); rowArea = area; continue; }
      const areas = row.map((r) => r.value * scale);
      if (worstRatio(areas.concat([area]), rowArea + area, side) <= worstRatio(areas, rowArea, side)) {
        row.push(n);
        rowArea += area;
      } else {
        place();
        row.push(n);
        rowArea = area;
      }
    }
    if (row.length) place();
    return out;
  }

  function nodePath(node) {
    const names = [];
    for (let n = node; n && n.parent !== undefined && n.parent !== null; n = n.parent) names.unshift(n.name);
    return names.join("/");
  }

  function describe(node) {
    const head = node.dir ? (nodePath(node) || node.title) + "/" : data.files[node.file][F.path];
    const lines = [head, plural(node.value, "line", "lines") + " \u00b7 " + plural(node.units, "unit", "units") + " \u00b7 " + plural(node.breaches, "breach", "breaches")];
    if (!node.dir) {
      const file = data.files[node.file];
      lines.push("worst unit scores " + file[F.worst] + " of threshold " + file[F.limit]);
    } else {
      lines.push("worst unit at " + Math.round(node.ratio * 100) + "% of its threshold");
    }
    return lines.join("\n");
  }

  // The line of a file's first listed unit that its source view shows.
  function firstShown(file) {
    const unit = (unitsOfFile.get(file) || []).map((i) => data.listed[i]).find(shows);
    return unit ? unit[U.line] : null;
  }

  function openFile(index) {
    const line = firstShown(index);
    if (line !== null) {
      location.hash = sourceLink(index, line);
      return;
    }
    table.setSearch(data.files[index][F.path]);
    document.getElementById("units").scrollIntoView();
  }

  function treemapSection() {
    const top = buildTree();
    const crumbs = el("div", { class: "crumbs" });
    const box = el("div", { class: "treemap", role: "group" });
    let current = top;

    function tile(rect, depth, into) {
      const node = rect.node;
      if (rect.w < 2 || rect.h < 2) return;
      const style = { left: rect.x + "px", top: rect.y + "px", width: rect.w + "px", height: rect.h + "px" };
      if (!node.dir) {
        const ratio = node.ratio;
        const div = el("div", { class: "tm file" + (ratio > 1.6 ? " hot" : ""), title: describe(node), style: Object.assign(style, { background: heat(ratio) }),
          "data-file": String(node.file) });
        // A file inside a drawn directory zooms with its directory; one at the top opens.
        if (into === box) div.addEventListener("click", () => openFile(node.file));
        if (rect.w > 46 && rect.h > 16) div.append(el("div", { class: "label", text: node.name }));
        into.append(div);
        return;
      }
      // A directory too small or too deep to show its files takes the colour of its worst.
      const opens = depth > 0 && rect.w > 24 && rect.h > 30;
      const fill = opens ? {} : { background: heat(node.ratio) };
      const div = el("div", { class: "tm dir" + (!opens && node.ratio > 1.6 ? " hot" : ""), title: describe(node), style: Object.assign(style, fill, { borderTop: "3px solid " + heat(node.ratio) }),
        "data-dir": nodePath(node), onclick: (event) => { event.stopPropagation(); zoom(node); } });
      const showLabel = rect.h > 22 && rect.w > 30;
      if (showLabel) div.append(el("div", { class: "label", text: node.name + "/" }));
      into.append(div);
      if (opens) {
        const inner = squarify(node.list, 1, showLabel ? 19 : 1, rect.w - 5, rect.h - (showLabel ? 23 : 5));
        for (const r of inner) tile(r, depth - 1, div);
      }
    }

    function drawCrumbs() {
      crumbs.replaceChildren();
      const chain = [];
      for (let n = current; n; n = n.parent) chain.unshift(n);
      chain.forEach((node, i) => {
        if (i > 0) crumbs.append(el("span", { class: "sep", text: "/" }));
        const label = i === 0 ? top.title : node.name;
        if (node === current) crumbs.append(el("b", { text: label }));
        else crumbs.append(el("a", { text: label, onclick: () => zoom(node) }));
      });
      crumbs.append(el("span", { class: "hint", text: "  \u00b7 " + plural(current.value, "line", "lines") + ", click a directory to zoom in" }));
    }

    function zoom(node) {
      current = node;
      drawCrumbs();
      box.replaceChildren();
      const width = box.clientWidth || 1000;
      const height = box.clientHeight || 520;
      for (const rect of squarify(current.list, 0, 0, width, height)) tile(rect, 3, box);
    }

    const ramp = el("div", { class: "ramp" });
    ramp.style.background = "linear-gradient(90deg, " + [0, 0.5, 1, 2, 3, 4].map(heat).join(", ") + ")";
    const section = el("section", { class: "card", id: "treemap" },
      el("h2", null, "Where the complexity is ", el("span", { class: "hint", text: "directories and files sized by lines, coloured by their worst unit against its threshold" })),
      crumbs, box,
      el("div", { class: "legend" }, el("span", { text: "well below" }), ramp, el("span", { text: "at its threshold \u2192 four times and more" })));
    section.zoomTo = zoom;
    section.draw = () => zoom(current);
    return section;
  }

  // ---- Hot spots ----

  function hotSpotsSection() {
    if (!data.churn) return null;
    const rows = data.churn.files;
    const best = rows.length ? data.files[rows[0][0]][F.total] * rows[0][1] : 1;
    const body = rows.map(([file, commits], i) => {
      const f = data.files[file];
      const product = f[F.total] * commits;
      const line = firstShown(file);
      const link = line !== null ? el("a", { href: sourceLink(file, line), text: f[F.path] }) : f[F.path];
      return el("tr", null, el("td", { class: "num", text: String(i + 1) }), el("td", { class: "path" }, link),
        el("td", { class: "num", text: number(commits) }), el("td", { class: "num", text: number(f[F.total]) }),
        el("td", { class: "num", text: String(f[F.worst]) }),
        el("td", { class: "bar-cell" }, el("div", { class: "minibar", style: { width: Math.max(2, (100 * product) / best) + "%" } })));
    });
    return el("section", { class: "card", id: "hotspots" },
      el("h2", null, "Hot spots ", el("span", { class: "hint", text: "total score \u00d7 commits in the year before the newest commit (" + data.churn.since + " to " + data.churn.newest + "): complex code that keeps changing" })),
      rows.length ? el("table", null, el("thead", null, el("tr", null, el("th", { class: "num", text: "#" }), el("th", { text: "File" }),
        el("th", { class: "num", text: "Commits" }), el("th", { class: "num", text: "Total score" }), el("th", { class: "num", text: "Worst" }), el("th", { text: "Score \u00d7 commits" }))),
      el("tbody", null, ...body)) : el("div", { class: "empty", text: "No scanned file changed in that year." }));
  }

  // ---- Units table ----

  const table = (function () {
    const state = { sort: "score", up: false, language: "", domain: "", status: "", search: "", shown: PAGE };
    const tbody = el("tbody");
    const count = el("span", { class: "count" });
    const more = el("button", { type: "button", text: "Show more", onclick: () => { state.shown += PAGE; draw(); } });
    const search = el("input", { type: "search", placeholder: "Filter by name or path", "aria-label": "Filter by name or path",
      oninput: () => { state.search = search.value; state.shown = PAGE; draw(); } });
    const select = (label, key, options) => el("select", { "aria-label": label, "data-filter": key,
      onchange: (event) => { state[key] = event.target.value; state.shown = PAGE; draw(); } },
      el("option", { value: "", text: label + ": all" }), ...options.map(([value, text]) => el("option", { value: String(value), text })));
    const usedLanguages = data.languages.map((id, i) => [i, id]);
    const usedDomains = [...new Set(data.listed.map((u) => u[U.domain]))].sort((a, b) => a - b).map((i) => [i, data.domains[i]]);
    const statuses = STATUS.map((text, i) => [i, text]);
    const headers = {};
    const header = (key, text, cls) => {
      const th = el("th", { class: (cls || "") + " sortable", "data-sort": key, text,
        onclick: () => { state.up = state.sort === key ? !state.up : key !== "score"; state.sort = key; draw(); } });
      headers[key] = th;
      return th;
    };
    const compare = {
      score: (a, b) => a[U.score] - b[U.score],
      file: (a, b) => (data.files[a[U.file]][F.path] < data.files[b[U.file]][F.path] ? -1 : data.files[a[U.file]][F.path] > data.files[b[U.file]][F.path] ? 1 : a[U.line] - b[U.line]),
      name: (a, b) => (a[U.name] < b[U.name] ? -1 : a[U.name] > b[U.name] ? 1 : 0),
    };

    function matches(unit) {
      if (state.language !== "" && unit[U.lang] !== Number(state.language)) return false;
      if (state.domain !== "" && unit[U.domain] !== Number(state.domain)) return false;
      if (state.status !== "" && unit[U.status] !== Number(state.status)) return false;
      if (state.search) {
        const needle = state.search.toLowerCase();
        return unit[U.name].toLowerCase().includes(needle) || data.files[unit[U.file]][F.path].toLowerCase().includes(needle);
      }
      return true;
    }

    function row(unit) {
      const file = data.files[unit[U.file]];
      const where = file[F.path] + ":" + unit[U.line];
      const target = shows(unit) ? el("a", { href: sourceLink(unit[U.file], unit[U.line]), text: where }) : where;
      return el("tr", { "data-status": String(unit[U.status]) },
        el("td", { class: "num score", text: String(unit[U.score]) }),
        el("td", { class: "num", text: String(unit[U.limit]) }),
        el("td", null, el("span", { class: "pill s" + unit[U.status], text: STATUS[unit[U.status]], title: unit[U.note] })),
        el("td", { class: "name", text: unit[U.name] }),
        el("td", { class: "path" }, target),
        el("td", { text: data.languages[unit[U.lang]] }),
        el("td", { text: data.domains[unit[U.domain]] }));
    }

    function draw() {
      const rows = data.listed.filter(matches);
      const order = compare[state.sort];
      // Ties keep report order, which is by score, then path, then line.
      rows.sort((a, b) => (state.up ? order(a, b) : order(b, a)) || (a[U.file] - b[U.file]) || (a[U.line] - b[U.line]));
      tbody.replaceChildren(...rows.slice(0, state.shown).map(row));
      count.textContent = plural(rows.length, "unit", "units") + (rows.length > state.shown ? ", showing " + number(state.shown) : "");
      more.style.display = rows.length > state.shown ? "" : "none";
      for (const [key, th] of Object.entries(headers)) {
        th.classList.toggle("sorted", key === state.sort);
        th.classList.toggle("up", key === state.sort && state.up);
      }
    }

    const scope = data.all ? "every unit" : "breaches only; run with --all to list every unit";
    const section = el("section", { class: "card", id: "units" },
      el("h2", null, "Units ", el("span", { class: "hint", text: scope })),
      el("div", { class: "filters" }, search, select("Language", "language", usedLanguages), select("Domain", "domain", usedDomains),
        select("Status", "status", statuses), count),
      el("table", { class: "units" }, el("thead", null, el("tr", null, header("score", "Score", "num"), el("th", { class: "num", text: "Threshold" }),
        el("th", { text: "Status" }), header("name", "Unit"), header("file", "File"), el("th", { text: "Language" }), el("th", { text: "Domain" }))), tbody),
      el("div", { class: "more" }, more));
    return {
      section,
      draw,
      setSearch(text) { search.value = text; state.search = text; state.shown = PAGE; draw(); },
    };
  })();

  // ---- Source view ----

  function sourceView(fileIndex, line) {
    const file = data.files[fileIndex];
    const segments = sources.get(fileIndex);
    const listed = (unitsOfFile.get(fileIndex) || []).map((i) => data.listed[i]);
    const view = el("section", { class: "card source", id: "source" });
    view.append(el("div", { class: "source-head" }, el("a", { href: "#units", text: "\u2190 back to the report" }),
      el("h2", { text: file[F.path] }), el("span", { class: "hint", text: file[F.lang] + " \u00b7 " + plural(listed.length, "listed unit", "listed units") })));
    view.append(el("div", { class: "chips" }, ...listed.filter(shows).map((unit) =>
      el("a", { class: "chip s" + unit[U.status], href: sourceLink(fileIndex, unit[U.line]), text: unit[U.name] + " " + unit[U.score] }))));
    if (!segments) {
      view.append(el("div", { class: "empty", text: data.standardInput ? "The source of standard input is not kept." : "The source of this file is not part of the page." }));
      return view;
    }
    const starts = new Map();
    const notes = new Map();
    const inside = [];
    // The blocks that could move into functions of their own: marked lines, and the
    // predicted scores at the first line of each.
    const extractable = [];
    const proposals = new Map();
    for (const unit of listed) {
      if (!starts.has(unit[U.line])) starts.set(unit[U.line], []);
      starts.get(unit[U.line]).push(unit);
      inside.push(unit);
      for (const [at, text] of unit[U.incs]) {
        if (!notes.has(at)) notes.set(at, []);
        notes.get(at).push(text);
      }
      unit[U.extr].forEach(([from, to, text], rank) => {
        extractable.push([from, to]);
        if (!proposals.has(from)) proposals.set(from, []);
        proposals.get(from).push((rank === 0 ? "best: " : "") + text);
      });
    }
    const rows = [];
    let next = 1;
    for (const [first, lines] of segments) {
      if (first > next) rows.push(el("tr", { class: "gap" }, el("td", { colspan: "3", text: "\u22ef lines " + next + "\u2013" + (first - 1) + " not shown" })));
      lines.forEach((text, offset) => {
        const at = first + offset;
        for (const unit of starts.get(at) || []) {
          const status = STATUS[unit[U.status]] + (unit[U.note] ? " (" + unit[U.note] + ")" : "");
          rows.push(el("tr", { class: "unit", id: "u" + at }, el("td", { class: "ln" }), el("td", { class: "notes" }), el("td", { class: "src" },
            el("span", { class: "banner s" + unit[U.status] }, el("b", { text: unit[U.name] }),
              " scores " + unit[U.score] + " \u00b7 threshold " + unit[U.limit] + " \u00b7 " + status))));
        }
        const owner = inside.find((u) => at >= u[U.line] && at <= u[U.end]);
        const incs = notes.get(at) || [];
        for (const text of proposals.get(at) || []) {
          rows.push(el("tr", { class: "proposal" }, el("td", { class: "ln" }), el("td", { class: "notes" }),
            el("td", { class: "src" }, el("span", { class: "extract", text: text }))));
        }
        const marked = extractable.some(([from, to]) => at >= from && at <= to) ? " ext" : "";
        rows.push(el("tr", { class: (owner ? "in s" + owner[U.status] : "") + marked + (at === line ? " target" : ""), "data-line": String(at) },
          el("td", { class: "ln", text: String(at) }),
          el("td", { class: "notes" }, ...incs.map((t) => el("span", { class: "inc" + (/nesting/.test(t) ? " n" : ""), text: t }))),
          el("td", { class: "src", text: text })));
      });
      next = first + lines.length;
    }
    if (next <= file[F.lines]) rows.push(el("tr", { class: "gap" }, el("td", { colspan: "3", text: "\u22ef lines " + next + "\u2013" + file[F.lines] + " not shown" })));
    view.append(el("div", { class: "code-card" }, el("table", { class: "code" }, el("tbody", null, ...rows))));
    return view;
  }

  // ---- Page ----

  const app = document.getElementById("app");
  const main = el("main");
  const treemap = treemapSection();
  const overview = [kpis(), overviewSection(), treemap, hotSpotsSection(), table.section];
  const notes = [];
  if (data.sourcesLeftOut > 0 && !data.standardInput) {
    notes.push(plural(data.sourcesLeftOut, "file", "files") + " with listed units have no source view (unreadable, or past the page's size bound).");
  }
  const footer = el("footer", { text: "Written by marlox-lint " + data.version + ". " + notes.join(" ") });
  app.replaceChildren(header(), main, footer);

  function route() {
    const match = /^#src\/(\d+)\/(\d+)$/.exec(location.hash);
    if (match && Number(match[1]) < data.files.length) {
      const line = Number(match[2]);
      main.replaceChildren(sourceView(Number(match[1]), line));
      const target = document.querySelector('tr[data-line="' + line + '"]');
      const banner = document.getElementById("u" + line);
      (banner || target || main).scrollIntoView({ block: "center" });
      return;
    }
    if (!main.contains(table.section)) {
      main.replaceChildren(...overview.filter(Boolean));
      treemap.draw();
      const target = location.hash && document.getElementById(location.hash.slice(1));
      if (target) target.scrollIntoView();
      else window.scrollTo(0, 0);
    }
  }

  table.draw();
  window.addEventListener("hashchange", route);
  let resizeTimer = 0;
  window.addEventListener("resize", () => {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => { if (main.contains(treemap)) treemap.draw(); }, 150);
  });
  route();
})();
