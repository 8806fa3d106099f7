// What the browser tests and the page benchmark share: a static server on
// 127.0.0.1 for the built pages and the golden pictures, Debian's Chromium
// headless through puppeteer-core, and the game's page driven from there;
// its pictures are read back and compared in pictures.mjs.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import puppeteer from 'puppeteer-core';

import {addPictureTools, goldenDir} from './pictures.mjs';
import {sleep} from './wait.mjs';

export {addPictureTools, expectCanvas, expectScreen, useGolden} from './pictures.mjs';
export {sleep, waitFor} from './wait.mjs';

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const pagesDir = process.env.PIGMENT_WEB_DIR || path.join(sourceDir, 'build/web');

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
