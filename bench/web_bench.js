// The web page measured in Debian's chromium: the size of each program's .js
// and .wasm (as served, and gzipped), the time from the start of a page load
// to the first frame of a sample font (fresh cache every load), and the CPU
// the tab's renderer uses over 10 s with the editor idle (and with no editor
// running, for comparison). Prints one JSON record.
//
//   node web_bench.js WEB_DIR [LOADS]      (puppeteer-core on NODE_PATH)
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');
const {startServer} = require('../tests/web/static_server');

const webDir = path.resolve(process.argv[2]);
const loads = Number(process.argv[3] || 5);
const IdleSeconds = 10;

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

async function firstFrameMs(browser, url) {
  // A context of its own each time: nothing cached from the load before.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1400, height: 1200});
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
    for (const sample of ['half', 'wide']) {
      const times = [];
      for (let i = 0; i < loads; i++) times.push(await firstFrameMs(browser, `${server.url}?font=${sample}`));
      first[sample] = {median: median(times), all: times};
    }
    // Only the measured tab is open while it idles.
    for (const p of await browser.pages()) await p.close();
    const idle = {};
    for (const sample of ['half', 'wide']) idle[sample] = await idleCpu(browser, session, `${server.url}?font=${sample}`);
    // The same page with no editor running, for comparison.
    idle.none = await idleCpu(browser, session, `${server.url}?font=half`, true);
    process.stdout.write(JSON.stringify({sizes, first, idle, idleSeconds: IdleSeconds}) + '\n');
  } finally {
    await browser.close();
    server.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
