// The web page's figures in Debian's Chromium, headless, each beside a
// baseline measured in the same run: the first picture after navigation
// (baseline: a page that paints its canvas at once), key to screen (baseline:
// a page that paints on the key press itself), the processor use of the
// page's processes on the title and in a run with and without power saving,
// the title's colour steps, and the files' sizes.
//
//     node bench/page_bench.mjs [--loads N] [--keys N] [--seconds S]
//
// After scripts/build-web and `npm ci` in tests/browser. Goals: the first
// picture within 150 ms; key to screen a median of 20 ms at most and 40 ms
// at most in all; both pages 200 KB at most.
import fs from 'node:fs';
import path from 'node:path';
import {parseArgs} from 'node:util';
import zlib from 'node:zlib';

import {launch, pagesDir, serve, sleep, waitFor} from '../tests/browser/harness.mjs';

const {values: options} = parseArgs({
  options: {loads: {type: 'string', default: '12'}, keys: {type: 'string', default: '40'},
            seconds: {type: 'string', default: '4'}},
});
const loads = Number(options.loads), keyCount = Number(options.keys), seconds = Number(options.seconds);

// Watches the page from before its first script: the canvas's puts, the key
// presses, and the moment each animation frame is done with the page's
// scripts and goes on to paint, which a ResizeObserver marks: it is
// delivered after the frame's animation callbacks (where the game may have
// resumed after a key) and before its paint. A put is shown by the first
// frame that paints after it.
function watch() {
  const seen = window.benchSeen = {puts: [], keys: [], paints: []};
  const note = () => seen.puts.push(performance.now());
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    note();
    return put.apply(this, args);
  };
  const fill = CanvasRenderingContext2D.prototype.fillRect;
  CanvasRenderingContext2D.prototype.fillRect = function (...args) {
    if (this.fillStyle !== '#000000') note();
    return fill.apply(this, args);
  };
  addEventListener('keydown', event => seen.keys.push(event.timeStamp), true);
  // The marker goes in once the document has an element to hold it.
  let marker = null;
  let wide = false;
  const frame = () => {
    if (!marker && document.documentElement) {
      marker = document.createElement('div');
      marker.style.cssText = 'position:fixed;left:0;top:0;height:1px;width:1px;visibility:hidden';
      document.documentElement.appendChild(marker);
      new ResizeObserver(() => {
        seen.paints.push(performance.now());
        if (seen.paints.length > 4000) seen.paints.splice(0, 2000);
      }).observe(marker);
    }
    if (marker) marker.style.width = (wide = !wide) ? '2px' : '1px';
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  seen.shown = time => seen.paints.find(p => p > time) || null;
}

// The baselines: the browser's own cost of a first picture and of a key.
const baseline = `<!doctype html><html><body style="margin:0;background:#000">
<canvas id="screen" width="320" height="200" tabindex="0"></canvas><script>
const context = document.getElementById('screen').getContext('2d', {alpha: false});
context.fillStyle = '#e2e2e2'; context.fillRect(0, 0, 320, 200);
let shade = 0;
addEventListener('keydown', () => { context.fillStyle = (shade ^= 1) ? '#104c04' : '#e2e2e2'; context.fillRect(0, 0, 320, 200); });
document.getElementById('screen').focus();
</script></body></html>`;

const median = values => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = value => `${value.toFixed(1)} ms`;

async function firstPictures(browser, url) {
  const times = [];
  for (let i = 0; i < loads; ++i) {
    // A fresh context each time: nothing cached from the load before.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(watch);
    await page.goto(url);
    const seen = await waitFor(() => page.evaluate(() => {
      const s = window.benchSeen;
      return s.puts.length ? s.shown(s.puts[0]) : null;
    }), 'the first picture');
    times.push(seen);
    await context.close();
  }
  return times;
}

// Key presses at uneven times, each answered by a new picture: the menu's
// 3 brings the refusal, any key the menu again.
async function keysToScreen(browser, url, isGame) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watch);
  await page.goto(url);
  const session = await page.createCDPSession();
  const press = async key => {
    const event = {key, code: key === '3' ? 'Digit3' : 'KeyX', text: key, unmodifiedText: key,
                   windowsVirtualKeyCode: key.toUpperCase().charCodeAt(0)};
    await session.send('Input.dispatchKeyEvent', {type: 'keyDown', ...event});
    await session.send('Input.dispatchKeyEvent', {type: 'keyUp', ...event});
  };
  if (isGame) {
    await waitFor(() => page.evaluate(() => window.benchSeen.puts.length > 0), 'the title');
    await press('x');
    await sleep(300);
  }
  const latencies = [];
  for (let i = 0; i < keyCount; ++i) {
    await sleep(120 + Math.random() * 90);
    const before = await page.evaluate(() => [window.benchSeen.keys.length, window.benchSeen.puts.length]);
    await press(i % 2 ? 'x' : '3');
    const latency = await waitFor(() => page.evaluate(([keys, puts]) => {
      const s = window.benchSeen;
      if (s.keys.length <= keys || s.puts.length <= puts) return null;
      const frame = s.shown(s.puts[puts]);
      return frame ? frame - s.keys[keys] : null;
    }, before), 'the answer to a key');
    latencies.push(latency);
  }
  await page.close();
  return latencies;
}

// Processor seconds per second of all of the browser's processes (the
// page's renderer, the GPU and the browser's own), and of the renderer.
async function processorUse(browser, session, span) {
  const read = async () => {
    const {processInfo} = await session.send('SystemInfo.getProcessInfo');
    const renderer = processInfo.filter(p => p.type === 'renderer').reduce((t, p) => t + p.cpuTime, 0);
    return {all: processInfo.reduce((t, p) => t + p.cpuTime, 0), renderer};
  };
  const before = await read();
  const start = Date.now();
  await sleep(span * 1000);
  const after = await read();
  const wall = (Date.now() - start) / 1000;
  return {all: (after.all - before.all) / wall, renderer: (after.renderer - before.renderer) / wall};
}

// How often the title's first letter changes colour, per second.
async function titleSteps(page, span) {
  return page.evaluate(async span => {
    const context = document.getElementById('screen').getContext('2d');
    let last = null, steps = 0;
    const end = performance.now() + span * 1000;
    while (performance.now() < end) {
      // The U's cell: column 4, row 12.
      const pixel = context.getImageData(24, 88, 8, 8).data.join();
      if (pixel !== last) { if (last !== null) ++steps; last = pixel; }
      await new Promise(r => setTimeout(r, 2));
    }
    return steps / span;
  }, span);
}

async function usage(browser, address) {
  const session = await browser.target().createCDPSession();
  const rows = [];
  const idle = await browser.newPage();
  await idle.goto(`${address}/baseline.html`);
  rows.push(['a page at rest (baseline)', await processorUse(browser, session, seconds), null]);
  await idle.close();
  for (const saving of [false, true]) {
    const page = await browser.newPage();
    await page.goto(`${address}/index.html${saving ? '?power-save' : ''}`);
    await sleep(500);
    const label = saving ? ', power saving' : '';
    const steps = await titleSteps(page, 2);
    rows.push([`the title${label}`, await processorUse(browser, session, seconds), steps]);
    await page.keyboard.press('KeyA');
    await sleep(200);
    await page.keyboard.press('Digit6');
    await sleep(200);
    await page.keyboard.press('KeyA');
    // Past the count-down, which spins on the clock alone.
    await sleep(3500);
    rows.push([`a run${label}`, await processorUse(browser, session, seconds), null]);
    await page.keyboard.press('Escape');
    await sleep(1000);
    rows.push([`ended${label}`, await processorUse(browser, session, seconds), null]);
    await page.close();
  }
  await session.detach();
  return rows;
}

function sizes() {
  const size = file => fs.statSync(path.join(pagesDir, file)).size;
  const packed = file => zlib.gzipSync(fs.readFileSync(path.join(pagesDir, file)), {level: 9}).length;
  const kb = bytes => `${(bytes / 1024).toFixed(1)} KB`;
  const host = ['index.html', 'index.js', 'index.wasm'];
  const hostSize = host.reduce((t, f) => t + size(f), 0), hostPacked = host.reduce((t, f) => t + packed(f), 0);
  return [
    ['index.html + index.js + index.wasm', kb(hostSize), kb(hostPacked), hostSize <= 200 * 1024],
    ['pigment-separation.html', kb(size('pigment-separation.html')), kb(packed('pigment-separation.html')),
     size('pigment-separation.html') <= 200 * 1024],
  ];
}

const server = await serve({'/baseline.html': baseline});
const browser = await launch();
const verdict = ok => (ok ? 'met' : 'MISSED');
try {
  console.log(`Chromium ${await browser.version()}, ${loads} loads, ${keyCount} keys, ${seconds} s per reading\n`);
  const first = await firstPictures(browser, `${server.address}/index.html`);
  const firstFile = await firstPictures(browser, `file://${path.join(pagesDir, 'pigment-separation.html')}`);
  const firstBase = await firstPictures(browser, `${server.address}/baseline.html`);
  console.log('First picture after navigation (to the first frame that paints after the canvas\'s first put; goal 150 ms)');
  for (const [label, times] of [['index.html', first], ['pigment-separation.html from disk', firstFile]]) {
    console.log(`  ${label}: median ${ms(median(times))}, max ${ms(Math.max(...times))}, ` +
                `${(median(times) / median(firstBase)).toFixed(2)} x the baseline's ${ms(median(firstBase))}: ` +
                verdict(Math.max(...times) <= 150));
  }

  const keys = await keysToScreen(browser, `${server.address}/index.html`, true);
  const keysBase = await keysToScreen(browser, `${server.address}/baseline.html`, false);
  console.log('\nKey to screen (key press to the first frame that paints after the answer was put; goal median 20 ms, max 40 ms)');
  console.log(`  the game: median ${ms(median(keys))}, max ${ms(Math.max(...keys))}, ` +
              `${(median(keys) / median(keysBase)).toFixed(2)} x the baseline's median ${ms(median(keysBase))} ` +
              `(max ${ms(Math.max(...keysBase))}): ${verdict(median(keys) <= 20 && Math.max(...keys) <= 40)}`);

  console.log('\nProcessor use, share of one core (all of the browser\'s processes; the renderer alone)');
  for (const [label, use, steps] of await usage(browser, server.address)) {
    console.log(`  ${label}: ${(use.all * 100).toFixed(1)} %; renderer ${(use.renderer * 100).toFixed(1)} %` +
                (steps ? `; title colour steps ${steps.toFixed(1)} per second (at most 40)` : ''));
  }

  console.log('\nSizes (goal 200 KB each)');
  for (const [label, raw, packed, ok] of sizes()) console.log(`  ${label}: ${raw}, ${packed} gzipped: ${verdict(ok)}`);
} finally {
  await browser.close();
  await server.close();
}
