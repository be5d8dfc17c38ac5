// Both editors in the web page, in Debian's chromium driven by puppeteer-core,
// against the headless twins running the same sessions: after every step the
// canvas, as the browser shows it, scaled back to 640x480, must be exactly
// the headless snapshot, with every screen pixel one solid square; the saved
// font (downloaded, and in the page's memory file system) and its backup must
// come out byte for byte the same. Fonts the programs refuse show the
// programs' lines on the page, which then opens the next font.
//
//   node web_session_test.js WEB_DIR HEADLESS_BIN_DIR SAMPLES_DIR
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {startServer} = require('./static_server');

const [webDir, binDir, samplesDir] = process.argv.slice(2).map((p) => path.resolve(p));
const Chromium = process.env.GLYF_CHROMIUM || '/usr/bin/chromium';
// GLYF_BROWSER=firefox runs the sessions in Firefox (GLYF_FIREFOX, else
// Debian's firefox-esr) through WebDriver BiDi. Chromium's own protocol, which
// catches downloads and types a layout's keys, is not there: the saved font
// is then read from the page's file system, and the sessions that need
// Chromium's (typed keys, saving back into the opened file, the table of
// layouts below) are left out.
const Firefox = process.env.GLYF_BROWSER === 'firefox';
const FirefoxPath = process.env.GLYF_FIREFOX || '/usr/bin/firefox-esr';
const inChromium = Firefox ? test.skip : test;
const AwaitMs = 15000;

// --- the sessions, as the user does them and as the twin's script --------------

const Keys = {Esc: 27, CtrlC: 3, CtrlS: 19, CtrlV: 22, CtrlX: 24, CtrlY: 25, CtrlZ: 26, Enter: 13, Right: 333, PgUp: 329,
  PgDn: 337, Home: 327, End: 335, CtrlEnd: 373, CtrlHome: 375, AltUp: 408, AltLeft: 411, AltRight: 413, AltDown: 416,
  AltR: 275, AltI: 279, AltH: 291, AltV: 303};
const moveTo = (x, y) => ({what: 'move', x, y});
const down = () => ({what: 'down'});
const up = () => ({what: 'up'});
// A key as puppeteer names it, with the modifiers held, and the KeyCode the program gets.
const press = (key, code, modifiers = []) => ({what: 'press', key, code, modifiers});
const click = (x, y) => [moveTo(x, y), down(), up()];
// Pointer samples [x, y, buttons] that reach the page all at once, between
// two of the program's reads, as on a loaded machine; the twin reads them
// one a read.
const burst = (samples) => ({what: 'burst', samples});
// Another program puts a file's text on the clipboard; the clipboard's text,
// which must be the twin's, is written to a file.
const clip = (file) => ({what: 'clip', file});
const clipOut = (file) => ({what: 'clipOut', file});
// A key as a browser with another keyboard layout reports it: the character
// the key gives and the key's place on the keyboard.
const typed = (key, place, code, modifiers = []) => ({what: 'typed', key, place, code, modifiers});

// Each pointer state held for a few reads, as the page's program reads it
// more than once, and a snapshot after each step; then Esc.
function scriptOf(actions, snaps) {
  let x = 320, y = 240, buttons = 0, script = '';
  actions.forEach((a, i) => {
    if (a.what === 'move') [x, y] = [a.x, a.y];
    if (a.what === 'down') buttons = 1;
    if (a.what === 'up') buttons = 0;
    if (a.what === 'burst') {
      for (const [bx, by, bb] of a.samples) script += `mouse ${bx} ${by} ${bb} 1\n`;
      [x, y, buttons] = a.samples[a.samples.length - 1];
    } else if (a.what === 'clip') script += `clipboard ${a.file}\n`;
    else if (a.what === 'clipOut') script += `clipboard-out ${a.file}\n`;
    else script += a.what === 'press' || a.what === 'typed' ? `key ${a.code}\n` : `mouse ${x} ${y} ${buttons} 3\n`;
    script += `snap ${snaps}/step${i}.pbm\n`;
  });
  return script + 'key Esc\n';
}

// The twin's run in a scratch folder, on the font under the name the page uses.
function runTwin(program, fontName, font, actions) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glyf-web-twin-'));
  const snaps = path.join(dir, 'snaps');
  fs.mkdirSync(snaps);
  fs.writeFileSync(path.join(dir, fontName), font);
  const r = spawnSync(path.join(binDir, program + '-headless'), ['-', fontName],
    {cwd: dir, input: scriptOf(actions, snaps), env: {...process.env, TMPDIR: dir}});
  assert.strictEqual(r.status, 0, `${program}-headless: ${r.stderr}`);
  return {dir, snaps};
}

function pbmPixels(file) {
  const bytes = fs.readFileSync(file);
  assert.strictEqual(bytes.subarray(0, 11).toString('latin1'), 'P4\n640 480\n');
  return bytes.subarray(11);
}

// True when the Save box is drawn in the PBM pixels: the box's top edge, left
// part, differs from the background.
function saveShown(pixels) {
  const x = 390, y = 315;
  const edge = (pixels[y * 80 + (x >> 3)] & (0x80 >> (x & 7))) !== 0;
  const background = (pixels[0] & 0x80) !== 0;
  return edge !== background;
}

function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i++) for (let v = a[i] ^ b[i]; v; v &= v - 1) n++;
  return n;
}

// --- the page ------------------------------------------------------------------

let server, browser, decoder, downloads, downloadDir;

test.before(async () => {
  server = await startServer(webDir);
  downloadDir = fs.mkdtempSync(path.join(os.tmpdir(), 'glyf-web-downloads-'));
  downloads = [];
  if (Firefox) {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: FirefoxPath, headless: true,
      extraPrefsFirefox: {'dom.events.testing.asyncClipboard': true, 'dom.events.asyncClipboard.readText': true},
    });
  } else {
    browser = await puppeteer.launch({
      executablePath: Chromium, headless: true,
      // Chromium's sandbox does not start as root; a user's run keeps it.
      args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--window-size=1400,1200'],
    });
    // Downloads land in a folder of their own, named by their ids.
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allowAndName', downloadPath: downloadDir, eventsEnabled: true});
    session.on('Browser.downloadWillBegin', (e) => downloads.push({guid: e.guid, name: e.suggestedFilename, done: false}));
    session.on('Browser.downloadProgress', (e) => {
      const d = downloads.find((x) => x.guid === e.guid);
      if (d && e.state === 'completed') d.done = true;
    });
  }
  // A page of its own decodes the screenshots, so the editor's page is not disturbed.
  decoder = await browser.newPage();
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

async function openPage(query) {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 1200, deviceScaleFactor: 1});
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(server.url + (query || ''));
  return page;
}

async function waitFor(page, fn, arg, what) {
  try {
    await page.waitForFunction(fn, {timeout: AwaitMs, polling: 50}, arg);
  } catch (e) {
    // What the page last said tells where a session stopped.
    const said = await page.evaluate(() => document.getElementById('status')?.textContent).catch(() => '?');
    throw new Error(`${what}: ${e.message}; the page said: ${said}; page errors: ${page.errors.join('; ')}`);
  }
}

// The canvas as shown: a screenshot of it, decoded, each screen pixel's
// square read back. Gives the PBM pixel bytes (a set bit black) and how many
// squares are not one solid colour.
async function shownScreen(page) {
  const box = await (await page.$('#screen')).boundingBox();
  const ratio = await page.evaluate(() => window.devicePixelRatio);
  // The shot is taken of whole page pixels round the canvas, then cut to the
  // canvas's own display pixels.
  const clip = {x: Math.floor(box.x), y: Math.floor(box.y)};
  clip.width = Math.ceil(box.x + box.width) - clip.x;
  clip.height = Math.ceil(box.y + box.height) - clip.y;
  const png = await page.screenshot({clip, encoding: 'base64', captureBeyondViewport: false});
  const cut = {x: Math.round((box.x - clip.x) * ratio), y: Math.round((box.y - clip.y) * ratio),
    width: Math.round(box.width * ratio), height: Math.round(box.height * ratio)};
  return decoder.evaluate(async (data, cut) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const w = cut.width, h = cut.height, scale = w / 640;
    const c = new OffscreenCanvas(w, h);
    const ctx = c.getContext('2d');
    ctx.drawImage(image, -cut.x, -cut.y);
    const rgba = ctx.getImageData(0, 0, w, h).data;
    const bits = new Array(38400).fill(0);
    let blurred = 0;
    if (scale !== Math.floor(scale) || h !== 480 * scale) return {scale, bits, blurred: -1};
    for (let y = 0; y < 480; y++) {
      for (let x = 0; x < 640; x++) {
        const at = (px, py) => rgba[(py * w + px) * 4] >= 128;
        const white = at(x * scale, y * scale);
        for (let dy = 0; dy < scale; dy++)
          for (let dx = 0; dx < scale; dx++) if (at(x * scale + dx, y * scale + dy) !== white) { blurred++; dy = dx = scale; }
        if (!white) bits[y * 80 + (x >> 3)] |= 0x80 >> (x & 7);
      }
    }
    return {scale, bits, blurred};
  }, png, cut);
}

async function perform(page, a, scale, origin) {
  switch (a.what) {
    case 'move':
      await page.mouse.move(origin.x + a.x * scale + scale / 2, origin.y + a.y * scale + scale / 2);
      break;
    case 'down': await page.mouse.down(); break;
    case 'up': await page.mouse.up(); break;
    case 'burst':
      // Dispatched in one task, so the program reads none of them before the last.
      await page.evaluate((points) => {
        let held = 0;
        for (const [x, y, buttons] of points) {
          const type = buttons && !held ? 'pointerdown' : !buttons && held ? 'pointerup' : 'pointermove';
          held = buttons;
          document.getElementById('stage').dispatchEvent(new PointerEvent(type,
            {clientX: x, clientY: y, buttons, pointerId: 1, isPrimary: true, bubbles: true, cancelable: true}));
        }
      }, a.samples.map(([x, y, b]) => [origin.x + x * scale + scale / 2, origin.y + y * scale + scale / 2, b]));
      break;
    case 'press':
      for (const m of a.modifiers) await page.keyboard.down(m);
      await page.keyboard.press(a.key);
      for (const m of a.modifiers.slice().reverse()) await page.keyboard.up(m);
      break;
    case 'clip':
      await page.evaluate((text) => navigator.clipboard.writeText(text), fs.readFileSync(a.file, 'latin1'));
      break;
    case 'clipOut': {
      const want = fs.readFileSync(a.file, 'latin1');
      let got;
      for (const deadline = Date.now() + AwaitMs; Date.now() < deadline && got !== want;)
        got = await page.evaluate(() => navigator.clipboard.readText());
      assert.strictEqual(got, want, 'the clipboard holds what the twin\'s does');
      break;
    }
    case 'typed': {
      // Sent as the browser's own input, which puppeteer's keyboard, knowing
      // one layout only, cannot spell.
      const input = page.input || (page.input = await page.createCDPSession());
      const modifiers = a.modifiers.reduce((bits, m) => bits | {Alt: 1, Control: 2, Meta: 4, Shift: 8}[m], 0);
      for (const type of ['rawKeyDown', 'keyUp'])
        await input.send('Input.dispatchKeyEvent', {type, key: a.key, code: a.place, modifiers});
      break;
    }
  }
}

// The downloads of a name since the FROMth download of the run.
async function savedDownloads(name, count, from = 0) {
  const deadline = Date.now() + AwaitMs;
  while (Date.now() < deadline) {
    const done = downloads.slice(from).filter((d) => d.name === name && d.done);
    if (done.length >= count) return done.map((d) => fs.readFileSync(path.join(downloadDir, d.guid)));
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${count} downloads of ${name} did not arrive`);
}

// Runs the session in the page and in the twin and compares every step's
// picture, the title's mark, and the files they leave.
// sample is 'half' or 'wide', or a font of the test's own ({name, bytes}),
// dropped on the page.
async function runBothWays(program, sample, actions, saves) {
  const own = typeof sample === 'object';
  const fontName = own ? sample.name : sample === 'half' ? 'half8x16.fnt' : 'wide16.fnt';
  const backupName = fontName.replace(/\.fnt$/, '.bak');
  const font = own ? sample.bytes : fs.readFileSync(path.join(samplesDir, fontName));
  const twin = runTwin(program, fontName, font, actions);
  const before = downloads.length;

  const page = await openPage(own ? '' : '?font=' + sample);
  if (own) await offerFont(page, 'drop', fontName, font);
  await waitFor(page, () => window.glyfPage.run && window.glyfPage.run.frames > 0, null, 'the first frame');
  assert.strictEqual(await page.evaluate(() => window.glyfPage.run.program), program);
  const box = await (await page.$('#screen')).boundingBox();
  const scale = box.width / 640;
  assert.ok(scale >= 2 && Number.isInteger(scale), `a whole scale, got ${scale}`);
  assert.strictEqual(box.height, 480 * scale);

  // The twin's pointer starts in the middle of the screen; so does the page's.
  await perform(page, moveTo(320, 240), scale, box);
  for (let i = 0; i < actions.length; i++) {
    await perform(page, actions[i], scale, box);
    // The step is done once the canvas shows what the twin showed.
    const want = pbmPixels(path.join(twin.snaps, `step${i}.pbm`));
    let got;
    for (const deadline = Date.now() + AwaitMs; Date.now() < deadline;) {
      got = await shownScreen(page);
      if (got.blurred === 0 && differingPixels(Buffer.from(got.bits), want) === 0) break;
      await new Promise((r) => setTimeout(r, 30));
    }
    const bits = Buffer.from(got.bits);
    if (differingPixels(bits, want) !== 0) {
      fs.writeFileSync(`${program}-web.pbm`, Buffer.concat([Buffer.from('P4\n640 480\n'), bits]));
      fs.writeFileSync(`${program}-headless.pbm`, Buffer.concat([Buffer.from('P4\n640 480\n'), want]));
    }
    assert.strictEqual(differingPixels(bits, want), 0, `step ${i}: the canvas differs from the headless snapshot`);
    assert.strictEqual(got.blurred, 0, `step ${i}: screen pixels not shown as solid squares`);
    // The title is marked exactly while there is something to save, and
    // it and the page's bar end with the key to the help.
    const marked = saveShown(want);
    await waitFor(page, (m) => / \* \(F1: keys\)$/.test(document.title) === m && window.glyfPage.run.unsaved === m &&
      document.title.endsWith(' (F1: keys)') &&
      document.getElementById('bar').textContent.trim().endsWith('(F1: keys)'), marked,
      `step ${i}: the title's mark and the help's key`);
  }
  await page.keyboard.press('Escape');
  await waitFor(page, () => window.glyfPage.run.status !== null, null, 'the program to end');
  assert.strictEqual(await page.evaluate(() => window.glyfPage.run.status), 0);

  const twinFont = fs.readFileSync(path.join(twin.dir, fontName));
  const twinBackup = fs.readFileSync(path.join(twin.dir, backupName));
  assert.deepStrictEqual(twinBackup, font, 'the twin kept the original as the backup');
  assert.notDeepStrictEqual(twinFont, font, 'the session saved its edits');
  // Each save is handed over as a download; the last is the font as saved.
  if (!Firefox) {
    const saved = await savedDownloads(fontName, saves, before);
    assert.strictEqual(downloads.length - before, saves);
    assert.deepStrictEqual(saved[saves - 1], twinFont, 'the downloaded font is the twin\'s');
  }
  const memfs = await page.evaluate((names) => names.map((n) => window.glyfPage.readFile(n)), [fontName, backupName]);
  assert.deepStrictEqual(Buffer.from(memfs[0]), twinFont, 'the font in the memory file system is the twin\'s');
  assert.deepStrictEqual(Buffer.from(memfs[1]), twinBackup, 'the backup in the memory file system is the twin\'s');
  // The untouched original is offered too, under the backup's name.
  const original = await page.evaluate(async () => {
    const a = document.getElementById('download-original');
    return a ? {name: a.download, bytes: Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer()))} : null;
  });
  assert.strictEqual(original.name, backupName);
  assert.deepStrictEqual(Buffer.from(original.bytes), font, 'the original is offered as it was');
  assert.deepStrictEqual(page.errors, []);
  await page.close();
  fs.rmSync(twin.dir, {recursive: true, force: true});
}

inChromium('slimglyf in the page edits and saves as its headless twin', async () => {
  const a = [];
  a.push(...click(45, 370));                        // select glyph 85 in the table
  a.push(moveTo(104, 108), down(), moveTo(128, 108), moveTo(128, 140), up());  // a stroke
  a.push(press('c', Keys.CtrlC, ['Control']));      // copy shows Paste
  a.push(press('ArrowRight', Keys.Right));
  a.push(press('v', Keys.CtrlV, ['Control']));      // paste onto 86
  a.push(press('ArrowUp', Keys.AltUp, ['Alt']));
  a.push(press('ArrowLeft', Keys.AltLeft, ['Alt']));
  a.push(press('z', Keys.CtrlZ, ['Control']));      // undo the paste and shifts
  a.push(press('ArrowRight', Keys.AltRight, ['Alt']));
  a.push(press('ArrowDown', Keys.AltDown, ['Alt']));
  a.push(...click(400, 96));                        // Clear
  // Ctrl with the letter the layout gives: a QWERTZ keyboard's Z sits where
  // QWERTY has Y. A letter of no Latin layout goes by the key's place.
  a.push(typed('z', 'KeyY', Keys.CtrlZ, ['Control']));  // undo the Clear
  a.push(...click(400, 96));
  a.push(typed('я', 'KeyZ', Keys.CtrlZ, ['Control']));
  a.push(...click(400, 324));                       // Save, the first time
  a.push(...click(120, 132));                       // paint again
  a.push(...click(400, 256));                       // LEFT
  a.push(...click(400, 324));                       // Save again
  a.push(moveTo(300, 20));
  await runBothWays('slimglyf', 'half', a, 2);
});

test('wideglyf in the page turns pages, edits and saves as its headless twin', async () => {
  const a = [];
  a.push(press('PageDown', Keys.PgDn));
  a.push(...click(520, 132));                       // NEXT
  a.push(...click(520, 100));                       // PREV
  a.push(...click(20, 360));                        // select glyph 1 of page 1
  a.push(moveTo(104, 104), down(), moveTo(150, 104), up());  // paint
  a.push(press('ArrowRight', Keys.AltRight, ['Alt']));
  a.push(press('PageUp', Keys.PgUp));               // PgUp writes the page back
  a.push(press('PageDown', Keys.PgDn));
  a.push(...click(400, 324));                       // Save
  a.push(press('x', Keys.CtrlX, ['Control']));      // cut, then save again
  a.push(...click(400, 324));
  // A typed code goes to its page and glyph: digits, a capital, Enter.
  a.push(press('2', 50), press('2', 50), press('3', 51), press('B', 66, ['Shift']), press('Enter', Keys.Enter));
  a.push(press('End', Keys.End), press('Home', Keys.Home));
  a.push(press('End', Keys.CtrlEnd, ['Control']), press('Home', Keys.CtrlHome, ['Control']));
  a.push(...click(112, 112));                       // paint, and save by Ctrl-S
  a.push(press('s', Keys.CtrlS, ['Control']));
  a.push(moveTo(300, 20));
  await runBothWays('wideglyf', 'wide', a, 3);
});

// The page's pointer events come in jumps too: every square between two of
// them is painted, as the twin paints between two samples.
test('a fast drag in the page paints the squares between its samples as the headless twin', async () => {
  const a = [moveTo(104, 108), down(), moveTo(160, 108), moveTo(120, 212), moveTo(300, 20), moveTo(104, 180),
    moveTo(160, 228), up(),
    // Guides on, kept for the next glyph, and off again.
    press('g', 103), press('ArrowRight', Keys.Right), press('G', 71, ['Shift']), press('ArrowLeft', 331),
    ...click(400, 324), moveTo(300, 20)];
  await runBothWays('slimglyf', 'half', a, 1);
});

// Two clicks that reach the program between two of its reads are two
// clicks, each where it was, not one stroke from the first to the second; so
// is a click that ends on Save after a press elsewhere was let go.
test('clicks quicker than the program\'s reads are each seen where they were, as the headless twin', async () => {
  const a = [moveTo(300, 20), burst([[104, 108, 1], [104, 108, 0], [160, 228, 1], [160, 228, 0]]),
    burst([[120, 140, 1], [120, 140, 0], [400, 324, 1], [400, 324, 0], [300, 20, 0]])];
  await runBothWays('slimglyf', 'half', a, 1);
});

test('mirror, flip, rotate and invert in the page as the headless twin', async () => {
  const a = [...click(20, 360), press('h', Keys.AltH, ['Alt']), press('v', Keys.AltV, ['Alt']),
    press('r', Keys.AltR, ['Alt']), press('i', Keys.AltI, ['Alt']), press('z', Keys.CtrlZ, ['Control']),
    press('i', Keys.AltI, ['Alt']), ...click(400, 324), moveTo(300, 20)];
  await runBothWays('wideglyf', 'wide', a, 1);
  // A glyph that is not square is not turned: the status row says why.
  await runBothWays('slimglyf', 'half', [press('r', Keys.AltR, ['Alt']), press('i', Keys.AltI, ['Alt']),
    ...click(400, 324), moveTo(300, 20)], 1);
});

// Copy puts the glyph on the browser's clipboard as a picture; Paste takes a
// picture another program put there, asked of the browser at the key.
test('the browser\'s clipboard carries glyphs both ways as the twin\'s does', async () => {
  // Firefox's are granted by its preferences at its start.
  if (!Firefox)
    await browser.defaultBrowserContext().overridePermissions(server.url.replace(/\/$/, ''),
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glyf-web-clip-'));
  let large = '';
  for (let i = 0; i < 18; i++) large += (i % 2 ? '#.#.#.#.#.#' : '.#.#.#.#.#.') + '\n';
  fs.writeFileSync(path.join(dir, 'large.txt'), large);
  fs.writeFileSync(path.join(dir, 'small.txt'), '##\n#.\n');
  const a = [...click(45, 370), press('c', Keys.CtrlC, ['Control']), clipOut(path.join(dir, 'copied.txt')),
    press('ArrowRight', Keys.Right), press('v', Keys.CtrlV, ['Control']),
    press('ArrowRight', Keys.Right), clip(path.join(dir, 'large.txt')), press('v', Keys.CtrlV, ['Control']),
    press('ArrowRight', Keys.Right), clip(path.join(dir, 'small.txt')), ...click(400, 164),  // the Paste button
    ...click(400, 324), moveTo(300, 20)];
  await runBothWays('slimglyf', 'half', a, 1);
  fs.rmSync(dir, {recursive: true, force: true});
});

test('redo in the page as the headless twin', async () => {
  const a = [...click(20, 360), press('i', Keys.AltI, ['Alt']), press('z', Keys.CtrlZ, ['Control']),
    press('PageDown', Keys.PgDn), press('PageUp', Keys.PgUp), press('y', Keys.CtrlY, ['Control']),
    press('i', Keys.AltI, ['Alt']), press('z', Keys.CtrlZ, ['Control']), press('y', Keys.CtrlY, ['Control']),
    ...click(400, 324), moveTo(300, 20)];
  await runBothWays('wideglyf', 'wide', a, 1);
});

test('slimglyf in the page goes to a typed code as the headless twin', async () => {
  const a = [press('6', 54), press('5', 53), press('Enter', Keys.Enter), ...click(120, 132), press('3', 51),
    press('Escape', Keys.Esc), press('3', 51), press('0', 48), press('0', 48), press('Enter', Keys.Enter),
    press('1', 49), ...click(45, 370), ...click(400, 324), moveTo(300, 20)];
  await runBothWays('slimglyf', 'half', a, 1);
});

// The panel over a glyph 124 rows tall covers its grid and its preview, and
// closing it gives the screen back, in the page as in the twin.
test('help over a tall glyph in the page as the headless twin', async () => {
  const glyphs = Buffer.alloc(256 * 124);
  for (let i = 0; i < glyphs.length; i++) glyphs[i] = (i % 124) % 3 === 0 ? 0xF0 : Math.floor(i / 124);
  const font = Buffer.concat([headerOf('TALLID', 'TALLFONT', 8, 124, 0), glyphs]);
  const a = [moveTo(300, 20), press('F1', 315), press('Escape', Keys.Esc), press('ArrowRight', Keys.AltRight, ['Alt']),
    press('F1', 315), ...click(400, 324), ...click(400, 324), moveTo(300, 20)];
  await runBothWays('slimglyf', {name: 'tall.fnt', bytes: font}, a, 1);
});

test('help in the page as the headless twin', async () => {
  const a = [...click(120, 132), press('F1', 315), press('Escape', Keys.Esc), press('F1', 315), ...click(400, 100),
    ...click(400, 324), moveTo(300, 20)];
  await runBothWays('slimglyf', 'half', a, 1);
});

// The screen keeps a whole scale of the display's pixels, centred in the
// stage, whatever the page's size and pixel density, and the pointer lands on
// the screen pixel under it.
// Before any event the page's pointer is at the screen's corner; the twin's
// is put there for the reads of its first passes.
test('the page at rest shows what the first passes drew, as the headless twin', async () => {
  const cases = [{program: 'slimglyf', sample: 'half', font: 'half8x16.fnt'},
    {program: 'wideglyf', sample: 'wide', font: 'wide16.fnt'}];
  for (const c of cases) {
    const twin = runTwin(c.program, c.font, fs.readFileSync(path.join(samplesDir, c.font)), [moveTo(0, 0)]);
    const want = pbmPixels(path.join(twin.snaps, 'step0.pbm'));
    const page = await openPage('?font=' + c.sample);
    await waitFor(page, () => window.glyfPage.run && window.glyfPage.run.frames > 0, null, `${c.program}: the first frame`);
    // No event comes: the page must get there by itself, and stay there.
    let got;
    for (const deadline = Date.now() + 3000; Date.now() < deadline;) {
      got = await shownScreen(page);
      if (differingPixels(Buffer.from(got.bits), want) === 0) break;
      await new Promise((r) => setTimeout(r, 30));
    }
    const frames = await page.evaluate(() => window.glyfPage.run.frames);
    await new Promise((r) => setTimeout(r, 300));
    got = await shownScreen(page);
    assert.strictEqual(differingPixels(Buffer.from(got.bits), want), 0, `${c.program}: the screen at rest`);
    assert.strictEqual(await page.evaluate(() => window.glyfPage.run.frames), frames, `${c.program}: no frame once at rest`);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
    fs.rmSync(twin.dir, {recursive: true, force: true});
  }
});

// Firefox lays the page's controls out higher, and at a fractional device
// scale places the pointer and the shot otherwise: this table of layouts is
// Chromium's.
inChromium('the screen is shown at whole scales, letterboxed, the pointer where it points', async () => {
  const font = fs.readFileSync(path.join(samplesDir, 'half8x16.fnt'));
  const actions = [moveTo(123, 45), moveTo(638, 2), moveTo(1, 477)];
  const twin = runTwin('slimglyf', 'half8x16.fnt', font, actions);
  const views = [
    {width: 700, height: 600, deviceScaleFactor: 1, scale: 1},
    {width: 1400, height: 1200, deviceScaleFactor: 1, scale: 2},
    {width: 2100, height: 1600, deviceScaleFactor: 1, scale: 3},
    {width: 1000, height: 900, deviceScaleFactor: 2, scale: 3},
    {width: 900, height: 700, deviceScaleFactor: 1.5, scale: 2},
  ];
  for (const view of views) {
    const page = await browser.newPage();
    await page.setViewport(view);
    await page.goto(server.url + '?font=half');
    await waitFor(page, () => window.glyfPage.run && window.glyfPage.run.frames > 0, null, 'the first frame');
    const box = await (await page.$('#screen')).boundingBox();
    const stage = await (await page.$('#stage')).boundingBox();
    const what = `${view.width}x${view.height} at ${view.deviceScaleFactor}`;
    assert.ok(Math.abs(box.width * view.deviceScaleFactor - 640 * view.scale) < 0.01, `${what}: width ${box.width}`);
    assert.ok(Math.abs(box.height * view.deviceScaleFactor - 480 * view.scale) < 0.01, `${what}: height ${box.height}`);
    assert.ok(Math.abs(box.x - stage.x - (stage.x + stage.width - box.x - box.width)) < 1, `${what}: centred across`);
    assert.ok(Math.abs(box.y - stage.y - (stage.y + stage.height - box.y - box.height)) < 1, `${what}: centred down`);
    const perPixel = box.width / 640;
    for (let i = 0; i < actions.length; i++) {
      const a = actions[i];
      await page.mouse.move(box.x + (a.x + 0.5) * perPixel, box.y + (a.y + 0.5) * perPixel);
      const want = pbmPixels(path.join(twin.snaps, `step${i}.pbm`));
      let got;
      for (const deadline = Date.now() + AwaitMs; Date.now() < deadline;) {
        got = await shownScreen(page);
        if (got.blurred === 0 && differingPixels(Buffer.from(got.bits), want) === 0) break;
        await new Promise((r) => setTimeout(r, 30));
      }
      assert.strictEqual(got.scale, view.scale, what);
      assert.strictEqual(differingPixels(Buffer.from(got.bits), want), 0, `${what}, step ${i}: the screen differs`);
      assert.strictEqual(got.blurred, 0, `${what}, step ${i}: screen pixels not shown as solid squares`);
    }
    if (view === views[0]) {
      // A context the browser lost and gave back holds no pixels: the page
      // paints the whole screen again, with no change of the program's.
      await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
        canvas.dispatchEvent(new Event('contextrestored'));
      });
      const want = pbmPixels(path.join(twin.snaps, `step${actions.length - 1}.pbm`));
      const got = await shownScreen(page);
      assert.strictEqual(differingPixels(Buffer.from(got.bits), want), 0, `${what}: the screen after a context restored`);
    }
    assert.deepStrictEqual(page.errors || [], []);
    await page.close();
  }
  fs.rmSync(twin.dir, {recursive: true, force: true});
});

// A wide display gives the screen all its height: the page's controls stand
// beside it. The zoom chosen sizes the screen in CSS pixels, and a reload
// keeps it.
test('the screen at 2x fills a 1920x960 display, and the zoom chosen is kept', async () => {
  const page = await browser.newPage();
  await page.setViewport({width: 1920, height: 960, deviceScaleFactor: 1});
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  const firstFrame = () => waitFor(page, () => window.glyfPage.run && window.glyfPage.run.frames > 0, null, 'the first frame');
  await page.goto(server.url + '?font=half');
  try {
    await page.evaluate(() => window.localStorage.removeItem('glyfZoom'));
    await page.reload();
    await firstFrame();
    const box = await (await page.$('#screen')).boundingBox();
    assert.deepStrictEqual([box.width, box.height], [1280, 960], 'fit, by default, is 2x');
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= 1920 && box.y + box.height <= 960,
      `fully visible: ${JSON.stringify(box)}`);
    assert.strictEqual(await page.$eval('#zoom', (z) => z.value), 'fit');
    const zooms = [['1', 640], ['1.5', 960], ['3', 1920], ['2', 1280], ['fit', 1280]];
    for (const [zoom, width] of zooms) {
      await page.select('#zoom', zoom);
      await waitFor(page, (w) => document.getElementById('screen').getBoundingClientRect().width === w, width,
        `${zoom}: the screen resized`);
      assert.strictEqual((await (await page.$('#screen')).boundingBox()).height, width * 3 / 4, zoom);
      await page.reload();
      await firstFrame();
      assert.strictEqual(await page.$eval('#zoom', (z) => z.value), zoom, `${zoom}: kept over a reload`);
      const kept = await (await page.$('#screen')).boundingBox();
      assert.deepStrictEqual([kept.width, kept.height], [width, width * 3 / 4], `${zoom}: the size after a reload`);
    }
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await page.evaluate(() => window.localStorage.removeItem('glyfZoom'));
    await page.close();
  }
});

// The pickers are the user's part. They are answered here with stand-ins for
// the handles a browser gives, over files of the page's own private file
// system (real writable files) in a folder of each case's own. As in the
// browser, a picker opens, and leave to write the opened file is given, only
// within moments of the user's click or key (navigator.userActivation);
// nothing is written without that leave, and the file a save picker is
// answered with is emptied. The user takes SLOW.picker ms to answer the save
// picker, SLOW.leave ms to give leave; the backup is put under BACKUPAS, if
// given, instead of the name the page suggests; with STALE the opened file
// changes while the page is about to read it.
async function answerPickers(page, folder, name, bytes, {slow = {}, backupAs = null, stale = false, lapse = false} = {}) {
  await page.evaluate(async (folder, name, data, slow, backupAs, stale, lapse) => {
    const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder, {create: true});
    const write = async (handle, data) => {
      const w = await handle.createWritable();
      await w.write(new Uint8Array(data));
      await w.close();
    };
    await write(await root.getFileHandle(name, {create: true}), data);
    const pause = (ms) => new Promise((r) => setTimeout(r, ms || 0));
    const userActs = () => {
      if (!navigator.userActivation.isActive) throw new DOMException('User activation is required.', 'SecurityError');
    };
    window.pickersAsked = [];
    function standIn(real, mode) {
      return {
        kind: 'file', name: real.name, real,
        async queryPermission(d) { return d && d.mode === 'readwrite' ? mode : 'granted'; },
        async requestPermission(d) {
          if (!d || d.mode !== 'readwrite' || mode === 'granted') return 'granted';
          // As on a loaded machine, the request first comes once the
          // moment the click gave has passed.
          while (lapse && navigator.userActivation.isActive) await pause(50);
          lapse = false;
          userActs();
          window.pickersAsked.push('leave ' + real.name);
          await pause(slow.leave);
          return (mode = 'granted');
        },
        async getFile() {
          const file = await real.getFile();
          if (stale) await write(real, data.concat([0]));
          return file;
        },
        async createWritable(options) {
          if (mode !== 'granted') throw new DOMException('No leave to write.', 'NotAllowedError');
          return real.createWritable(options);
        },
        isSameEntry(other) { return real.isSameEntry(other.real || other); },
      };
    }
    window.showOpenFilePicker = async () => {
      userActs();
      window.pickersAsked.push('open');
      return [standIn(await root.getFileHandle(name), 'prompt')];
    };
    window.showSaveFilePicker = async (options) => {
      userActs();
      window.pickersAsked.push('save ' + options.suggestedName);
      await pause(slow.picker);
      // The file picked is emptied, as the browser does once the user agrees to replace it.
      const real = await root.getFileHandle(backupAs || options.suggestedName, {create: true});
      await (await real.createWritable()).close();
      return standIn(real, 'granted');
    };
  }, folder, name, Array.from(bytes), slow, backupAs, stale, lapse);
}

function readBackIn(page, folder) {
  return (name) => page.evaluate(async (folder, n) => {
    const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder);
    try {
      return Array.from(new Uint8Array(await (await (await root.getFileHandle(n)).getFile()).arrayBuffer()));
    } catch (e) {
      return null;
    }
  }, folder, name);
}

// Where the browser lets the page write files, a save goes back into the very
// file that was opened, after the original is kept as its backup, even when
// the user takes long over the backup's picker.
inChromium('a save goes back into the opened file, the original kept as the backup', async () => {
  const fontName = 'half8x16.fnt', backupName = 'half8x16.bak';
  const font = fs.readFileSync(path.join(samplesDir, fontName));
  const actions = [...click(104, 108), ...click(400, 324), ...click(112, 116), ...click(400, 324)];
  const twin = runTwin('slimglyf', fontName, font, actions);
  const before = downloads.length;
  const page = await openPage('');
  await answerPickers(page, 'slow-picker', fontName, font, {slow: {picker: 6000}});
  const readBack = readBackIn(page, 'slow-picker');

  await page.click('#open');
  await waitFor(page, () => window.glyfPage.run && window.glyfPage.run.frames > 0, null, 'the first frame');
  const box = await (await page.$('#screen')).boundingBox();
  const scale = box.width / 640;
  for (let i = 0; i < actions.length; i++) {
    await perform(page, actions[i], scale, box);
    if (i === 5) {
      await waitFor(page, () => /saved into/.test(document.getElementById('status').textContent), null, 'the first save');
      // The file holds the save at once; the original is kept beside it.
      const firstSave = await page.evaluate(() => window.glyfPage.readFile('half8x16.fnt'));
      assert.deepStrictEqual(await readBack(fontName), firstSave);
      assert.deepStrictEqual(Buffer.from(await readBack(backupName)), font);
    }
  }
  await waitFor(page, () => window.glyfPage.run.saves === 2 && !window.glyfPage.run.unsaved, null, 'the second save');
  await page.keyboard.press('Escape');
  await waitFor(page, () => window.glyfPage.run.status === 0, null, 'the program to end');
  await waitFor(page, () => window.glyfPage.run.handingOver === 0, null, 'the writes to end');
  assert.deepStrictEqual(Buffer.from(await readBack(fontName)), fs.readFileSync(path.join(twin.dir, fontName)));
  assert.deepStrictEqual(Buffer.from(await readBack(backupName)), fs.readFileSync(path.join(twin.dir, backupName)));
  // The backup is asked for once a run; nothing is downloaded.
  assert.deepStrictEqual(await page.evaluate(() => window.pickersAsked),
    ['open', 'leave ' + fontName, 'save ' + backupName]);
  assert.strictEqual(downloads.length, before);
  assert.deepStrictEqual(page.errors, []);
  await page.close();
  fs.rmSync(twin.dir, {recursive: true, force: true});
});

// A write-back step the browser no longer allows by the time it comes waits
// for the user's click on a button; the opened file is never overwritten
// without its original kept, nor over a change made to it on disk: the saved
// font is downloaded instead.
inChromium('writing back waits for the user where it must, and never loses the original', async () => {
  const font = fs.readFileSync(path.join(samplesDir, 'half8x16.fnt'));
  const changed = Buffer.concat([font, Buffer.from('changed')]);
  const cases = [
    // Leave to write takes the user longer than the moment a picker may open in.
    {name: 'slowleave.fnt', slow: {leave: 6000}, button: true, asked: ['open', 'leave slowleave.fnt', 'save slowleave.bak'],
      status: /saved into slowleave\.fnt, the original kept as slowleave\.bak/, font: 'saved', backup: ['slowleave.bak', font]},
    // The moment passes between the page's check and the leave's request.
    {name: 'lapsed.fnt', lapse: true, button: true, asked: ['open', 'leave lapsed.fnt', 'save lapsed.bak'],
      status: /saved into lapsed\.fnt, the original kept as lapsed\.bak/, font: 'saved', backup: ['lapsed.bak', font]},
    // A name that is all extension still has a backup of its own name.
    {name: '.fnt', asked: ['open', 'leave .fnt', 'save .bak'], status: /saved into \.fnt, the original kept as \.bak/,
      font: 'saved', backup: ['.bak', font]},
    // The user picks the font itself to keep the original in: the picker
    // empties it, and the page puts the font back as it was.
    {name: 'itself.fnt', backupAs: 'itself.fnt', asked: ['open', 'leave itself.fnt', 'save itself.bak'],
      status: /itself\.fnt was not written back \(the original cannot be kept in the font itself\)/, font: font,
      download: true},
    // Another program wrote the font after the page read it.
    {name: 'changed.fnt', change: true, asked: ['open', 'leave changed.fnt'],
      status: /changed\.fnt was not written back \(font changed on disk\)/, font: changed, download: true},
    // The file changes under the page as it reads it: nothing is opened.
    {name: 'stale.fnt', stale: true, asked: ['open'], status: /stale\.fnt could not be read/},
  ];
  for (const c of cases) {
    const folder = 'case' + c.name;
    const before = downloads.length;
    const page = await openPage('');
    await answerPickers(page, folder, c.name, font, {slow: c.slow, backupAs: c.backupAs, stale: c.stale, lapse: c.lapse});
    const readBack = readBackIn(page, folder);
    await page.click('#open');
    if (c.stale) {
      await waitFor(page, (re) => new RegExp(re).test(document.getElementById('status').textContent), c.status.source,
        `${c.name}: the read's failure`);
      assert.strictEqual(await page.evaluate(() => window.glyfPage.run), null, c.name);
    } else {
      await waitFor(page, () => window.glyfPage.run && window.glyfPage.run.frames > 0, null, `${c.name}: the first frame`);
      if (c.change) await page.evaluate(async (folder, name, data) => {
        const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder);
        const w = await (await root.getFileHandle(name)).createWritable();
        await w.write(new Uint8Array(data));
        await w.close();
      }, folder, c.name, Array.from(changed));
      const box = await (await page.$('#screen')).boundingBox();
      for (const a of click(104, 108)) await perform(page, a, box.width / 640, box);
      // Save is a button only once the change is drawn: a press before that
      // would fall on nothing.
      await waitFor(page, () => window.glyfPage.run.unsaved === true, null, `${c.name}: the change`);
      for (const a of click(400, 324)) await perform(page, a, box.width / 640, box);
      if (c.button) {
        await waitFor(page, () => document.getElementById('write-back'), null, `${c.name}: the button`);
        assert.strictEqual(await page.$eval('#write-back', (b) => b.textContent), 'Write back into ' + c.name);
        await page.click('#write-back');
      } else {
        // On a loaded machine the click's leave can lapse before the page
        // asks for it; the page then offers its button, as a user would see.
        await waitFor(page, (re) => new RegExp(re).test(document.getElementById('status').textContent) ||
          document.getElementById('write-back'), c.status.source, `${c.name}: the save or the button`);
        if (await page.$('#write-back')) await page.click('#write-back');
      }
      await waitFor(page, (re) => new RegExp(re).test(document.getElementById('status').textContent) &&
        window.glyfPage.run.handingOver === 0, c.status.source, `${c.name}: the save handed over`);
      const saved = Buffer.from(await page.evaluate((n) => window.glyfPage.readFile(n), c.name));
      assert.notDeepStrictEqual(saved, font, `${c.name}: the save changed the font`);
      assert.deepStrictEqual(Buffer.from(await readBack(c.name)), c.font === 'saved' ? saved : c.font, `${c.name}: the file`);
      if (c.backup) assert.deepStrictEqual(Buffer.from(await readBack(c.backup[0])), c.backup[1], `${c.name}: the backup`);
      if (c.download) assert.deepStrictEqual((await savedDownloads(c.name, 1))[0], saved, `${c.name}: the download`);
      assert.strictEqual(downloads.length - before, c.download ? 1 : 0, `${c.name}: downloads`);
    }
    assert.deepStrictEqual(await page.evaluate(() => window.pickersAsked), c.asked, `${c.name}: what the user was asked`);
    assert.deepStrictEqual(page.errors, [], c.name);
    await page.close();
  }
});

// --- refusals ----------------------------------------------------------------------

function headerOf(id, name, xSize, ySize, codeType) {
  return Buffer.concat([Buffer.from(id.padEnd(6).slice(0, 6), 'latin1'), Buffer.from(name.padEnd(8).slice(0, 8), 'latin1'),
    Buffer.from([xSize, ySize, codeType])]);
}

// Puts a font on the page as the file picker would, or as a file dropped on it.
async function offerFont(page, how, name, bytes) {
  if (how === 'picker') {
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'glyf-web-font-')), name);
    fs.writeFileSync(file, bytes);
    await (await page.$('#picker')).uploadFile(file);
    return;
  }
  await page.evaluate((fileName, data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], fileName));
    document.getElementById('stage').dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
  }, name, Array.from(bytes));
}

test('fonts the programs refuse show their lines, and the page opens the next font', async () => {
  const page = await openPage('');
  // A font of neither kind goes to slimglyf, which says what it is not.
  const neither = Buffer.concat([headerOf('ODD', 'ODDKIND', 8, 16, 2), Buffer.alloc(4096)]);
  // A 2-byte-code font whose only code block ends below its start.
  const badTable = Buffer.concat([headerOf('BAD', 'BADTABLE', 16, 16, 1), Buffer.from([1, 0x40, 0x81, 0x3f, 0x81]),
    Buffer.alloc(2048)]);
  // A font of another format is named, with the command that converts it.
  const bdf = Buffer.from('STARTFONT 2.1\nFONT x\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nCHARS 0\nENDFONT\n');
  const cases = [
    {how: 'picker', name: 'odd.fnt', bytes: neither, program: 'slimglyf', lines: 'not 1byte code file\nFile Open error\n'},
    {how: 'drop', name: 'table.fnt', bytes: badTable, program: 'wideglyf', lines: 'bad code block table\nFile Open error\n'},
    {how: 'picker', name: 'x.bdf', bytes: bdf, program: 'slimglyf',
      lines: 'x.bdf is a BDF font: glyftool convert x.bdf -o x.fnt makes one the editors open\nnot 1byte code file\n' +
        'File Open error\n'},
  ];
  // Opening a font over unsaved changes asks first; here the user agrees.
  const dialogs = [];
  page.on('dialog', async (d) => {
    dialogs.push(d.type());
    if (d.type() === 'confirm') await d.accept();
    else await d.dismiss();
  });
  for (const c of cases) {
    const number = await page.evaluate(() => (window.glyfPage.run ? window.glyfPage.run.number : 0));
    const unsaved = await page.evaluate(() => window.glyfPage.run !== null && window.glyfPage.run.unsaved);
    dialogs.length = 0;
    await offerFont(page, c.how, c.name, c.bytes);
    await waitFor(page, (n) => window.glyfPage.run && window.glyfPage.run.number > n && window.glyfPage.run.status !== null,
      number, `${c.name}: the refusal`);
    const shown = await page.evaluate(() => ({
      run: window.glyfPage.run, console: document.getElementById('console').textContent,
      status: document.getElementById('status').textContent, screenHidden: document.getElementById('screen').hidden,
      address: location.search,
    }));
    assert.strictEqual(shown.run.program, c.program, c.name);
    assert.strictEqual(shown.run.status, 1, c.name);
    assert.strictEqual(shown.run.frames, 0, `${c.name}: no screen was shown`);
    assert.strictEqual(shown.console, c.lines, c.name);
    assert.match(shown.status, /did not open/, c.name);
    // Nothing of the font before is left on the stage, nor in the address.
    assert.ok(shown.screenHidden, `${c.name}: the screen before is gone`);
    assert.strictEqual(shown.address, '', `${c.name}: the address names no sample`);
    assert.deepStrictEqual(dialogs, unsaved ? ['confirm'] : [], `${c.name}: asked before the unsaved changes went`);

    // The page goes on: the next font opens and is edited.
    await page.click('#sample-half');
    await waitFor(page, (n) => window.glyfPage.run && window.glyfPage.run.number > n + 1 && window.glyfPage.run.frames > 0,
      number, `${c.name}: the next font`);
    assert.strictEqual(await page.evaluate(() => document.getElementById('console').textContent), '');
    assert.strictEqual(await page.evaluate(() => location.search), '?font=half');
    const box = await (await page.$('#screen')).boundingBox();
    await page.mouse.click(box.x + box.width * 108 / 640, box.y + box.height * 108 / 480);
    await waitFor(page, () => window.glyfPage.run.unsaved, null, `${c.name}: a change in the next font`);
  }
  // Leaving with unsaved changes asks first; the user stays.
  dialogs.length = 0;
  await page.evaluate(() => { setTimeout(() => location.reload(), 0); });
  for (const deadline = Date.now() + AwaitMs; dialogs.length === 0 && Date.now() < deadline;)
    await new Promise((r) => setTimeout(r, 50));
  assert.deepStrictEqual(dialogs, ['beforeunload']);
  assert.ok(await page.evaluate(() => window.glyfPage.run.unsaved), 'the page stayed with its changes');
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

// A program or a sample that fails to load says so, and the page goes on: a
// program that failed once loads for the next font of its kind. The loader's
// own lines (a .wasm served as another type is compiled the slow way) go to
// the browser's console, not among the program's.
test('what fails to load is said, and tried again next time', async () => {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 1200, deviceScaleFactor: 1});
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  const logged = [];
  page.on('console', (m) => logged.push(m.text()));
  let failing = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const file = new URL(request.url()).pathname.slice(1);
    if (failing.includes(file)) return request.abort('failed');
    if (file.endsWith('.wasm')) {
      return request.respond({status: 200, contentType: 'application/octet-stream',
        body: fs.readFileSync(path.join(webDir, file))});
    }
    return request.continue();
  });
  await page.goto(server.url + '?font=half');
  await waitFor(page, () => window.glyfPage.run && window.glyfPage.run.frames > 0, null, 'the first frame');
  assert.ok(logged.some((l) => /falling back/.test(l)), `the loader's lines in the browser's console: ${logged}`);
  assert.strictEqual(await page.$eval('#console', (e) => e.textContent), '');

  const steps = [
    {failing: ['wideglyf.js'], status: /wideglyf could not be loaded/},
    {failing: ['fonts/wide16.fnt'], status: /the sample wide16\.fnt could not be loaded/},
    {failing: [], status: /wideglyf: editing wide16\.fnt/},
  ];
  for (const step of steps) {
    failing = step.failing;
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.click('#sample-wide');
    await waitFor(page, (re) => new RegExp(re).test(document.getElementById('status').textContent), step.status.source,
      `with ${step.failing} failing`);
  }
  await waitFor(page, () => window.glyfPage.run.frames > 0, null, 'the wide sample\'s first frame');
  assert.strictEqual(await page.evaluate(() => window.glyfPage.run.program), 'wideglyf');
  assert.strictEqual(await page.$eval('#console', (e) => e.textContent), '');
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
