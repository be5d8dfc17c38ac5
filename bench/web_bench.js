// The web page measured in Debian's chromium: the size of each program's .js
// and .wasm (as served, and gzipped), the time from the start of a page load
// to the first frame of the wide sample (fresh cache every load), and the CPU
// the tab's renderer uses over 10 s with the editor idle (and with no editor
// running, for comparison). Given the window build's folder (its slimglyf,
// wideglyf and window_probe, on the X display of DISPLAY) and a large
// 2-byte-code font, it also sets the page against the window in turn, round
// after round, each in a fresh browser context: the page's open of the large
// font, from the user's open (the file picker's answer) to the first frame,
// beside wideglyf's start on it to its first frame; and the page's load with
// the half-width sample to its first frame beside slimglyf's start on the
// same font. Prints one JSON record.
//
//   node web_bench.js WEB_DIR [LOADS [WINDOW_BIN_DIR LARGE_FONT [ROUNDS]]]
//   (puppeteer-core on NODE_PATH)
'use strict';

const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');
const {startServer} = require('../tests/web/static_server');

const webDir = path.resolve(process.argv[2]);
const loads = Number(process.argv[3] || 5);
const windowBin = process.argv[4] && path.resolve(process.argv[4]);
const largeFont = process.argv[5] && path.resolve(process.argv[5]);
const rounds = Number(process.argv[6] || 9);
const IdleSeconds = 10;

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
// The median, the middle half and the range of VALUES, as bench/interleave
// gives them for its rounds.
function spread(values) {
  const v = values.slice().sort((a, b) => a - b), k = v.length, q = Math.floor(k / 4);
  return {median: v[Math.floor((k - 1) / 2)], q1: v[q], q3: v[k - 1 - q], min: v[0], max: v[k - 1], all: values};
}

async function freshPage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1400, height: 1200});
  return {context, page};
}

// The page's open of FONT through its file picker: from the moment the page
// has the user's file to its first frame.
async function pageOpenMs(browser, url, font) {
  const {context, page} = await freshPage(browser);
  await page.goto(url);
  await (await page.$('#picker')).uploadFile(font);
  await page.waitForFunction(() => window.glyfPage.run && window.glyfPage.run.firstFrame !== null,
    {timeout: 30000, polling: 5});
  const ms = await page.evaluate(() => window.glyfPage.run.firstFrame - window.glyfPage.run.opened);
  await context.close();
  return ms;
}

// The window program's start on FONT to its first frame (bench/window_probe),
// its working copy in a scratch folder.
function windowMs(program, font, scratch) {
  const r = spawnSync(path.join(windowBin, 'window_probe'), [path.join(windowBin, program), font],
    {encoding: 'utf8', env: {...process.env, TMPDIR: scratch}});
  const m = /first_frame_ms=([\d.]+)/.exec(r.stdout || '');
  if (r.status !== 0 || !m) throw new Error(`window_probe ${program}: ${r.stderr}`);
  return Number(m[1]);
}

// The page against the window, in turn, ROUNDS times: each round's ratio.
async function againstWindow(browser, url) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'glyf-web-bench-'));
  const small = path.join(webDir, 'fonts', 'half8x16.fnt');
  const kinds = {
    large: {page: () => pageOpenMs(browser, url, largeFont), window: () => windowMs('wideglyf', largeFont, scratch)},
    small: {page: () => firstFrameMs(browser, `${url}?font=half`), window: () => windowMs('slimglyf', small, scratch)},
  };
  const times = {};
  try {
    // One of each first, unmeasured: the files are read once before.
    for (const kind of Object.values(kinds)) {
      await kind.window();
      await kind.page();
    }
    for (let i = 0; i < rounds; i++) {
      for (const [name, kind] of Object.entries(kinds)) {
        const t = times[name] || (times[name] = {window: [], page: []});
        t.window.push(kind.window());
        t.page.push(await kind.page());
      }
    }
  } finally {
    fs.rmSync(scratch, {recursive: true, force: true});
  }
  const result = {};
  for (const [name, t] of Object.entries(times)) {
    result[name] = {window: spread(t.window), page: spread(t.page), ratio: spread(t.page.map((p, i) => p / t.window[i]))};
  }
  return result;
}

async function firstFrameMs(browser, url) {
  // A context of its own each time: nothing cached from the load before.
  const {context, page} = await freshPage(browser);
  await page.goto(url);
  await page.waitForFunction(() => window.glyfPage.run && window.glyfPage.run.firstFrame !== null,
    {timeout: 30000, polling: 20});
  const ms = await page.evaluate(() => window.glyfPage.run.firstFrame);
  await context.close();
  return ms;
}

// The browser's processes: type and CPU seconds so far, by id.
async function processes(session) {
  const {processInfo} = await session.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map((p) => [p.id, p]));
}

// Percent of a core each kind of process used between two looks, counting
// only processes there at both (one that was ending or starting is not the
// tab's); the tab's own renderer apart.
function usage(before, after, seconds, tabRenderers) {
  const byType = {tab: 0};
  for (const [id, p] of after) {
    const q = before.get(id);
    if (!q) continue;
    const percent = (100 * (p.cpuTime - q.cpuTime)) / seconds;
    byType[p.type] = (byType[p.type] || 0) + percent;
    if (tabRenderers.has(id)) byType.tab += percent;
  }
  return byType;
}

async function idleCpu(browser, session, url, quit) {
  const known = await processes(session);
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 1200});
  await page.goto(url);
  await page.waitForFunction(() => window.glyfPage.run && window.glyfPage.run.frames > 0, {timeout: 30000});
  if (quit) {
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.glyfPage.run.status !== null, {timeout: 30000});
  }
  // A pointer over the screen, then still: the editor has shown where it is.
  const box = await (await page.$('#screen')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await new Promise((r) => setTimeout(r, 3000));
  const before = await processes(session);
  // The tab's renderer started with it; others are the browser's own.
  const tabRenderers = new Set([...before.values()].filter((p) => p.type === 'renderer' && !known.has(p.id)).map((p) => p.id));
  const tasksBefore = (await page.metrics()).TaskDuration;
  const framesBefore = await page.evaluate(() => window.glyfPage.run.frames);
  const start = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, IdleSeconds * 1000));
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const after = await processes(session);
  const tasksAfter = (await page.metrics()).TaskDuration;
  const framesAfter = await page.evaluate(() => window.glyfPage.run.frames);
  await page.close();
  const used = usage(before, after, seconds, tabRenderers);
  return {
    // Without a renderer of its own the tab shares one: then all renderers count.
    renderer: tabRenderers.size > 0 ? used.tab : used.renderer || 0,
    ownRenderer: tabRenderers.size > 0,
    allRenderers: used.renderer || 0,
    mainThread: (100 * (tasksAfter - tasksBefore)) / seconds,
    browser: used.browser || 0,
    gpu: used.GPU || 0,
    frames: framesAfter - framesBefore,
  };
}

(async () => {
  const sizes = {};
  for (const program of ['slimglyf', 'wideglyf']) {
    for (const ext of ['js', 'wasm']) {
      const bytes = fs.readFileSync(path.join(webDir, `${program}.${ext}`));
      sizes[`${program}.${ext}`] = {bytes: bytes.length, gzip: zlib.gzipSync(bytes, {level: 9}).length};
    }
  }
  const server = await startServer(webDir);
  const browser = await puppeteer.launch({
    executablePath: process.env.GLYF_CHROMIUM || '/usr/bin/chromium', headless: true,
    // Chromium's sandbox does not start as root; a user's run keeps it.
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--window-size=1400,1200'],
  });
  try {
    const session = await browser.target().createCDPSession();
    const first = {};
    for (const sample of ['wide']) {
      const times = [];
      for (let i = 0; i < loads; i++) times.push(await firstFrameMs(browser, `${server.url}?font=${sample}`));
      first[sample] = {median: median(times), all: times};
    }
    const window = windowBin && largeFont ? await againstWindow(browser, server.url) : null;
    // Only the measured tab is open while it idles.
    for (const p of await browser.pages()) await p.close();
    const idle = {};
    for (const sample of ['half', 'wide']) idle[sample] = await idleCpu(browser, session, `${server.url}?font=${sample}`);
    // The same page with no editor running, for comparison.
    idle.none = await idleCpu(browser, session, `${server.url}?font=half`, true);
    process.stdout.write(JSON.stringify({sizes, first, window, idle, idleSeconds: IdleSeconds}) + '\n');
  } finally {
    await browser.close();
    server.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
