// What the browser tests and the page benchmark share: a static server on
// 127.0.0.1 for the built pages and the golden pictures, Debian's Chromium
// headless through puppeteer-core, and the game's page driven and read back.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import puppeteer from 'puppeteer-core';

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const pagesDir = process.env.PIGMENT_WEB_DIR || path.join(sourceDir, 'build/web');
export const goldenDir = path.join(sourceDir, 'tests/golden');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves the pages at / and the golden pictures at /golden/, nothing outside
// them, with no special headers (any static host must do); the pictures may
// be read from the page opened from disk too. extra: more pages, by path.
export async function serve(extra = {}) {
  const server = http.createServer((request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    if (extra[wanted] !== undefined) {
      response.writeHead(200, {'content-type': types['.html']}).end(extra[wanted]);
      return;
    }
    const [base, rest] = wanted.startsWith('/golden/') ? [goldenDir, wanted.slice(8)] : [pagesDir, wanted.slice(1)];
    const file = path.resolve(base, rest || 'index.html');
    if (request.method !== 'GET' || !file.startsWith(base + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const headers = {'content-type': types[path.extname(file)] || 'application/octet-stream'};
      if (base === goldenDir) headers['access-control-allow-origin'] = '*';
      response.writeHead(200, headers).end(data);
    });
  });
  await new Promise(ready => server.listen(0, '127.0.0.1', ready));
  return {address: `http://127.0.0.1:${server.address().port}`, close: () => new Promise(done => server.close(done))};
}

function chromiumPath() {
  if (process.env.PIGMENT_CHROMIUM) return process.env.PIGMENT_CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
}

export async function launch() {
  // Chromium's sandbox refuses to start as root; only there it goes.
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: [...(asRoot ? ['--no-sandbox'] : []), '--mute-audio'],
  });
}

export const sleep = ms => new Promise(done => setTimeout(done, ms));

// Polls check (an async function giving a value, falsy while not yet)
// until it gives one; fails with what the last look said.
export async function waitFor(check, what, seconds = 10) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

// A page of the game with the viewport given, the errors it reports kept.
export async function openPage(browser, url, {width = 1000, height = 700, ratio = 1} = {}) {
  const page = await browser.newPage();
  page.problems = [];
  page.on('pageerror', error => page.problems.push(error.message));
  await page.setViewport({width, height, deviceScaleFactor: ratio});
  await page.goto(url);
  await addPictureTools(page);
  return page;
}

// Again after the page was loaded anew.
export async function addPictureTools(page) {
  await page.evaluate(pictureTools);
}

// Defined in the page: reading pictures back and comparing them there, where
// the browser decodes PNGs as it shows them.
function pictureTools() {
  const tools = {};
  tools.decode = async source => {
    const blob = await (await fetch(source)).blob();
    const bitmap = await createImageBitmap(blob, {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return context.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  // The picture on the game's canvas: 320 x 200, or at 4:3 read from the
  // first screen row of each picture row's block.
  tools.game = () => {
    const canvas = document.getElementById('screen');
    const all = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    if (canvas.width === 320) return all;
    const factor = canvas.width / 320;
    const picture = new ImageData(320, 200);
    for (let y = 0; y < 200; ++y) {
      const row = Math.floor((12 * factor * y + 5) / 10);
      for (let x = 0; x < 320; ++x) {
        for (let k = 0; k < 4; ++k) picture.data[(y * 320 + x) * 4 + k] = all.data[(row * canvas.width + x * factor) * 4 + k];
      }
    }
    return picture;
  };
  // The title's letters cycle through entries 1 to 14: its picture d steps
  // on is the golden one with those entries' colours moved d places.
  const shades = [];
  for (let i = 1; i <= 14; ++i) {
    const eight = c => Math.floor(c * 255 / 63);
    shades.push([eight(4 * i), eight(3 * i + 16), eight(i)]);
  }
  tools.cycled = (picture, steps) => {
    const out = new ImageData(new Uint8ClampedArray(picture.data), picture.width, picture.height);
    const d = out.data;
    for (let p = 0; p < d.length; p += 4) {
      const i = shades.findIndex(s => s[0] === d[p] && s[1] === d[p + 1] && s[2] === d[p + 2]);
      if (i < 0) continue;
      const to = shades[(i + steps) % 14];
      d[p] = to[0]; d[p + 1] = to[1]; d[p + 2] = to[2];
    }
    return out;
  };
  tools.differences = (actual, expected) => {
    let count = 0;
    const first = [];
    for (let p = 0; p < 320 * 200 * 4; p += 4) {
      const a = actual.data, e = expected.data;
      if (a[p] === e[p] && a[p + 1] === e[p + 1] && a[p + 2] === e[p + 2]) continue;
      if (++count <= 5) first.push(`(${(p / 4) % 320}, ${Math.floor(p / 1280)}): ${[a[p], a[p + 1], a[p + 2]]} not ${[e[p], e[p + 1], e[p + 2]]}`);
    }
    return {count, first};
  };
  // How many of the golden picture's phases (1, or 14 for the title) the
  // picture matches, or its differences from the first.
  tools.match = async (picture, name, cycles) => {
    const golden = await tools.decode(`${window.goldenAddress}/golden/${name}.png`);
    let best = null;
    for (let steps = 0; steps < (cycles ? 14 : 1); ++steps) {
      const found = tools.differences(picture, cycles ? tools.cycled(golden, steps) : golden);
      if (found.count === 0) return {count: 0, steps};
      if (!best || found.count < best.count) best = found;
    }
    return best;
  };
  tools.png = async picture => {
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    canvas.getContext('2d').putImageData(picture, 0, 0);
    const bytes = new Uint8Array(await (await canvas.convertToBlob({type: 'image/png'})).arrayBuffer());
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  };
  // The canvas as the screen shows it, from a screenshot in device pixels:
  // where it stands, the factor, the blocks that are not one colour, and the
  // picture read from the blocks' corners.
  // With 4:3 pixels each picture row y takes the screen rows from
  // round(1.2 * factor * y) to the next one's.
  tools.onScreen = async shot => {
    const ratio = window.devicePixelRatio;
    const tall = document.getElementById('fourByThree').checked;
    const box = document.getElementById('screen').getBoundingClientRect();
    const left = box.left * ratio, top = box.top * ratio, width = box.width * ratio, height = box.height * ratio;
    const screen = await tools.decode('data:image/png;base64,' + shot);
    const factor = Math.round(width / 320);
    const rowTop = y => (tall ? Math.floor((12 * factor * y + 5) / 10) : y * factor);
    // Layout keeps 1/64 of a CSS pixel: a whole device pixel may read a hair off.
    const whole = [left, top, width, height].every(v => Math.abs(v - Math.round(v)) < ratio / 64 + 1e-6) &&
                  Math.round(width) === 320 * factor && Math.round(height) === rowTop(200);
    const picture = new ImageData(320, 200);
    let mixed = 0;
    const x0 = Math.round(left), y0 = Math.round(top);
    const same = (p, q) => screen.data[p] === screen.data[q] && screen.data[p + 1] === screen.data[q + 1] &&
                           screen.data[p + 2] === screen.data[q + 2];
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 320; ++x) {
        const at = ((y0 + rowTop(y)) * screen.width + x0 + x * factor) * 4;
        for (let k = 0; k < 4; ++k) picture.data[(y * 320 + x) * 4 + k] = screen.data[at + k];
        let one = true;
        for (let row = rowTop(y); row < rowTop(y + 1) && one; ++row) {
          for (let dx = 0; dx < factor; ++dx) {
            if (!same(((y0 + row) * screen.width + x0 + x * factor + dx) * 4, at)) { one = false; break; }
          }
        }
        if (!one) ++mixed;
      }
    }
    window.lastOnScreen = picture;
    // The largest whole factor that fits the stage the page gives the picture.
    const stage = document.getElementById('stage').getBoundingClientRect();
    const fits = Math.max(1, Math.min(Math.floor(Math.floor(stage.width * ratio + 1e-6) / 320),
                                      Math.floor(Math.floor(stage.height * ratio + 1e-6) / (tall ? 240 : 200)),
                                      tall ? 16 : Infinity));
    return {left, top, width, height, factor, fits, whole, mixed};
  };
  // The pixels not black in text row's cells first to last.
  tools.inkIn = (picture, row, first, last) => {
    let count = 0;
    for (let y = (row - 1) * 8; y < row * 8; ++y) {
      for (let x = (first - 1) * 8; x < last * 8; ++x) {
        const p = (y * 320 + x) * 4;
        if (picture.data[p] || picture.data[p + 1] || picture.data[p + 2]) ++count;
      }
    }
    return count;
  };
  // For each text row (1 to 25) with ink, the first and last column holding it.
  tools.inkCells = picture => {
    const rows = {};
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 320; ++x) {
        const p = (y * 320 + x) * 4;
        if (!(picture.data[p] || picture.data[p + 1] || picture.data[p + 2])) continue;
        const row = Math.floor(y / 8) + 1, column = Math.floor(x / 8) + 1;
        const cells = rows[row] || (rows[row] = [column, column]);
        cells[0] = Math.min(cells[0], column);
        cells[1] = Math.max(cells[1], column);
      }
    }
    return rows;
  };
  window.pictureTools = tools;
}

// Gives the page the server's address for the golden pictures (the page
// opened from disk has none of its own).
export async function useGolden(page, address) {
  await page.evaluate(at => { window.goldenAddress = at; }, address);
}

// A picture left by an earlier failure goes once the two agree.
function dropActual(file) {
  fs.rmSync(path.join(goldenDir, file), {force: true});
}

// Leaves the picture beside the golden one when they differ.
async function keepActual(page, picture, file) {
  const data = await page.evaluate(async which => pictureTools.png(which === 'screen' ? window.lastOnScreen : pictureTools.game()), picture);
  fs.writeFileSync(path.join(goldenDir, file), Buffer.from(data, 'base64'));
}

// Waits until the canvas shows the golden picture (any phase of the title's
// colours); fails naming the differences and leaving NAME.LABEL.actual.png.
export async function expectCanvas(page, name, label, seconds = 10) {
  const cycles = name === 'title';
  let last = null;
  try {
    await waitFor(async () => {
      last = await page.evaluate((n, c) => pictureTools.match(pictureTools.game(), n, c), name, cycles);
      return last.count === 0;
    }, `the ${name} picture`, seconds);
  } catch (error) {
    await keepActual(page, 'game', `${name}.${label}.actual.png`);
    throw new Error(`${name} (${label}): ${last.count} pixels differ: ${last.first.join('; ')}; ` +
                    `actual picture in tests/golden/${name}.${label}.actual.png`);
  }
  dropActual(`${name}.${label}.actual.png`);
}

// The canvas as shown on the screen: on whole device pixels, at the largest
// whole factor that fits, every block one colour, the golden picture.
export async function expectScreen(page, name, label) {
  const cycles = name === 'title';
  let seen = null;
  for (let attempt = 0; attempt < 10; ++attempt) {
    const shot = await page.screenshot({encoding: 'base64', type: 'png', captureBeyondViewport: false});
    seen = await page.evaluate(s => pictureTools.onScreen(s), shot);
    seen.match = await page.evaluate((n, c) => pictureTools.match(window.lastOnScreen, n, c), name, cycles);
    // A title caught between two letters of a pass is no whole frame: look again.
    if (seen.match.count === 0 || !cycles) break;
  }
  const problems = [];
  if (!seen.whole) problems.push(`not on whole device pixels: ${seen.left}, ${seen.top}, ${seen.width} x ${seen.height}`);
  if (seen.factor !== seen.fits) problems.push(`factor ${seen.factor}, where ${seen.fits} fits`);
  if (seen.mixed) problems.push(`${seen.mixed} blocks not one colour`);
  if (seen.match.count) problems.push(`${seen.match.count} pixels differ: ${seen.match.first.join('; ')}`);
  if (problems.length) {
    await keepActual(page, 'screen', `${name}.${label}.actual.png`);
    throw new Error(`${name} on the screen (${label}): ${problems.join('; ')}; actual picture in ` +
                    `tests/golden/${name}.${label}.actual.png`);
  }
  dropActual(`${name}.${label}.actual.png`);
  return seen;
}

// The entries the game was given since the last call.
export async function takeEntries(page) {
  return page.evaluate(() => Module.pageEntries.splice(0));
}

// A keypad digit with Num Lock on: Puppeteer types the keypad as with Num
// Lock off, so the event goes through the DevTools protocol.
export async function pressKeypadDigit(page, digit) {
  const session = await page.createCDPSession();
  const key = String(digit);
  const event = {key, code: `Numpad${digit}`, text: key, unmodifiedText: key, location: 3,
                 windowsVirtualKeyCode: 96 + digit, nativeVirtualKeyCode: 96 + digit};
  await session.send('Input.dispatchKeyEvent', {type: 'keyDown', ...event});
  await session.send('Input.dispatchKeyEvent', {type: 'keyUp', ...event});
  await session.detach();
}

// A key with modifiers held, as a person types it.
export async function pressWith(page, modifiers, key) {
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of [...modifiers].reverse()) await page.keyboard.up(m);
}

// Seconds the page's main thread spent in tasks over a stretch of wall time,
// as a share of it.
export async function busyShare(page, ms) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const read = async () => (await session.send('Performance.getMetrics')).metrics.find(m => m.name === 'TaskDuration').value;
  const before = await read();
  const start = Date.now();
  await sleep(ms);
  const share = (await read() - before) / ((Date.now() - start) / 1000);
  await session.detach();
  return share;
}
