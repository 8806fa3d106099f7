// The game's web pages played in Debian's Chromium, headless: index.html
// from a plain local server and pigment-separation.html opened from disk.
import assert from 'node:assert/strict';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';

import {
  addPictureTools, busyShare, expectCanvas, expectScreen, launch, openPage, pagesDir, pressKeypadDigit, pressWith, serve, sleep,
  takeEntries, useGolden, waitFor,
} from './harness.mjs';

let server;
let browser;

before(async () => {
  server = await serve();
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// The page at the server with the picture's tools ready, on its title.
async function openGame(options = {}, query = '') {
  const page = await openPage(browser, `${server.address}/index.html${query}`, options);
  await useGolden(page, server.address);
  await expectCanvas(page, 'title', options.label || 'page');
  return page;
}

const ext = code => 256 + code;
const inkCells = page => page.evaluate(() => pictureTools.inkCells(pictureTools.game()));

test('the title and the menu are the golden pictures, sharp at device pixel ratios 1, 1.5 and 2', async () => {
  const views = [
    {ratio: 1, width: 1000, height: 700},
    {ratio: 1.5, width: 1000, height: 700},
    {ratio: 1.5, width: 1366, height: 768},
    {ratio: 2, width: 900, height: 560},
  ];
  for (const view of views) {
    const label = `ratio${view.ratio}-${view.width}x${view.height}`;
    const page = await openGame({...view, label});
    await expectScreen(page, 'title', label);
    await page.keyboard.press('KeyA');
    await expectCanvas(page, 'menu', label);
    const seen = await expectScreen(page, 'menu', label);
    assert.ok(seen.factor >= 2, `${label}: factor ${seen.factor}`);
    assert.deepEqual(page.problems, []);
    await page.close();
  }
});

test('keys reach the game through the key table, the keypad with and without Num Lock', async () => {
  const page = await openGame();
  await page.evaluate(() => {
    window.prevented = {};
    addEventListener('keydown', event => { window.prevented[event.key] = event.defaultPrevented; });
  });
  await page.keyboard.press('Space');
  await expectCanvas(page, 'menu', 'keys');
  assert.deepEqual(await takeEntries(page), [32]);

  // The menu reads every key and ignores all but 1 to 6 and Esc.
  const presses = [
    [[], 'KeyA', [97]],
    [['Shift'], 'KeyA', [65]],
    [[], 'ArrowUp', [ext(72)]],
    [[], 'PageDown', [ext(81)]],
    [[], 'Insert', [ext(82)]],
    [[], 'F1', [ext(59)]],
    [['Shift'], 'F1', [ext(84)]],
    [['Control'], 'F9', [ext(102)]],
    [[], 'F12', [ext(134)]],
    [['Control'], 'ArrowLeft', [ext(115)]],
    [[], 'Tab', [9]],
    [[], 'Backspace', [8]],
    [[], 'Enter', [13]],
    [['Control'], 'KeyB', [2]],
    // Puppeteer types the keypad as with Num Lock off.
    [[], 'Numpad1', [ext(79)]],
    [[], 'Numpad5', [ext(76)]],
    [[], 'F10', []],
    [[], 'ShiftLeft', []],
    [['Alt'], 'KeyX', []],
  ];
  for (const [modifiers, key, expected] of presses) {
    await pressWith(page, modifiers, key);
    const got = await waitFor(async () => {
      const entries = await takeEntries(page);
      return entries.length || !expected.length ? entries : null;
    }, `the entries of ${[...modifiers, key].join('+')}`);
    assert.deepEqual(got, expected, [...modifiers, key].join('+'));
  }
  await sleep(50);
  assert.deepEqual(await takeEntries(page), [], 'nothing more came');
  await expectCanvas(page, 'menu', 'keys');
  for (const key of ['Backspace', 'Tab', ' ', 'ArrowDown', 'F1']) {
    await page.keyboard.press(key === ' ' ? 'Space' : key);
    assert.equal(await page.evaluate(k => window.prevented[k], key), true, `the browser acts on ${key}`);
  }
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'Tab took the keyboard away');
  const taken = [];
  await waitFor(async () => taken.push(...await takeEntries(page)) >= 5, 'the five keys');
  assert.deepEqual(taken, [8, 9, 32, ext(80), ext(59)]);

  // Num Lock on: keypad 3 is refused, keypad 6 briefs.
  await pressKeypadDigit(page, 3);
  await expectCanvas(page, 'refusal', 'keypad');
  assert.deepEqual(await takeEntries(page), [51]);
  await page.keyboard.press('KeyQ');
  await expectCanvas(page, 'menu', 'keypad');
  await pressKeypadDigit(page, 6);
  await expectCanvas(page, 'briefing', 'keypad');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a run: the count-down, pause, and Esc ends the game and the page rests', async () => {
  const page = await openGame();
  await page.keyboard.press('Enter');
  await expectCanvas(page, 'menu', 'run');
  await page.keyboard.press('Digit6');
  await expectCanvas(page, 'briefing', 'run');
  await page.keyboard.press('KeyG');
  // Each second of the count-down shows its one word centred on row 13.
  for (const [word, cells] of [['READY...', [17, 24]], ['SET...', [18, 23]], ['GO!', [20, 22]]]) {
    await waitFor(async () => JSON.stringify(await inkCells(page)) === JSON.stringify({13: cells}), word, 5);
  }
  // The paper, then P pauses with a word on row 24, and P again resumes.
  await waitFor(() => page.evaluate(() => pictureTools.game().data.slice(4 * (100 * 320 + 160), 4 * (100 * 320 + 160) + 3).join() === '226,226,226'),
                'the paper', 5);
  const pausedInk = () => page.evaluate(() => pictureTools.inkIn(pictureTools.game(), 24, 1, 6));
  await page.keyboard.press('KeyP');
  await waitFor(async () => await pausedInk() > 0, 'PAUSED');
  await page.keyboard.press('KeyP');
  await waitFor(async () => await pausedInk() === 0, 'the run going on');

  assert.ok(await busyShare(page, 300) > 0.5, 'the game keeps the page busy while it runs');
  await page.keyboard.press('Escape');
  await waitFor(() => page.evaluate(() => document.documentElement.dataset.ended === 'true'), 'the end');
  const ended = await page.evaluate(() => ({
    text: document.getElementById('ended').innerText,
    canvasShown: !document.getElementById('screen').hidden,
  }));
  assert.match(ended.text, /The game has ended\.\s*Play again/);
  assert.equal(ended.canvasShown, false);
  const share = await busyShare(page, 1000);
  assert.ok(share < 0.05, `the ended page still keeps ${Math.round(share * 100)} % of its thread busy`);
  assert.deepEqual(page.problems, []);

  // Play again: the page starts anew on its title.
  await Promise.all([page.waitForNavigation(), page.click('#again')]);
  await addPictureTools(page);
  await useGolden(page, server.address);
  await expectCanvas(page, 'title', 'again');
  await page.close();
});

test('the single file plays when opened from disk', async () => {
  const url = pathToFileURL(path.join(pagesDir, 'pigment-separation.html')).href;
  const page = await openPage(browser, url, {ratio: 1.5});
  await useGolden(page, server.address);
  await expectCanvas(page, 'title', 'file');
  await expectScreen(page, 'title', 'file');
  await page.keyboard.press('KeyA');
  await expectCanvas(page, 'menu', 'file');
  await expectScreen(page, 'menu', 'file');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('index.html opened from disk, where its wasm is refused, names the file to open', async () => {
  const page = await openPage(browser, pathToFileURL(path.join(pagesDir, 'index.html')).href);
  const text = await waitFor(() => page.evaluate(() => document.documentElement.dataset.ended && document.getElementById('ended').innerText),
                             'the page saying why');
  assert.match(text, /pigment-separation\.html/);
  assert.doesNotMatch(text, /Play again/);
  await page.close();
});

test('Alt+Enter and the full-screen control switch to full screen at the largest whole factor and back', async () => {
  const page = await openGame({ratio: 1, width: 700, height: 500});
  await page.keyboard.press('KeyA');
  await expectCanvas(page, 'menu', 'full-screen');
  const windowed = await expectScreen(page, 'menu', 'windowed');
  assert.equal(windowed.factor, 2);
  await pressWith(page, ['Alt'], 'Enter');
  await waitFor(() => page.evaluate(() => document.fullscreenElement?.id === 'stage' &&
                                          document.getElementById('stage').getBoundingClientRect().height === innerHeight),
                'full screen');
  await expectScreen(page, 'menu', 'full-screen');
  await pressWith(page, ['Alt'], 'Enter');
  await waitFor(() => page.evaluate(() => !document.fullscreenElement), 'the page again');
  assert.equal((await expectScreen(page, 'menu', 'back')).factor, 2);
  await page.click('#fullScreen');
  await waitFor(() => page.evaluate(() => document.fullscreenElement?.id === 'stage'), 'full screen from the control');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'the control kept the keyboard');
  assert.deepEqual(await takeEntries(page), [97], 'Alt+Enter gave the game nothing');
  await page.close();
});

test('power saving from the URL and the control; other parameters are named and left alone', async () => {
  const page = await openGame({}, '?power-save&scale=3&run=alert(1)');
  const shown = await page.evaluate(() => ({
    saving: document.getElementById('powerSave').checked && Module.pagePowerSave,
    notice: document.getElementById('notice').textContent,
  }));
  assert.equal(shown.saving, true);
  assert.equal(shown.notice, 'Ignored: scale, run');
  await page.keyboard.press('KeyA');
  await expectCanvas(page, 'menu', 'power-save');
  await page.click('#powerSave');
  assert.deepEqual(await page.evaluate(() => [Module.pagePowerSave, location.search]), [false, '?scale=3&run=alert%281%29']);
  await page.keyboard.press('Digit6');
  await expectCanvas(page, 'briefing', 'power-save');
  await page.close();
});

test('at 4:3, from the URL and the control, each pixel is 1.2 times as tall, its rows repeated whole', async () => {
  for (const ratio of [1, 1.5]) {
    const label = `4x3-ratio${ratio}`;
    const page = await openGame({ratio, width: 1000, height: 800, label}, '?aspect=4:3');
    await page.keyboard.press('KeyA');
    await expectCanvas(page, 'menu', label);
    const tall = await expectScreen(page, 'menu', label);
    assert.equal(Math.round(tall.height), 240 * tall.factor, `${label}: ${tall.width} x ${tall.height}`);
    await page.click('#fourByThree');
    const square = await expectScreen(page, 'menu', `${label}-square`);
    assert.equal(Math.round(square.height), 200 * square.factor);
    assert.equal(await page.evaluate(() => location.search), '');
    await page.click('#fourByThree');
    await expectScreen(page, 'menu', label);
    assert.equal(await page.evaluate(() => location.search), '?aspect=4%3A3');
    await page.close();
  }
});

test('the beep is a 1000 Hz square wave for 250 ms through Web Audio', async () => {
  const page = await openGame();
  await page.keyboard.press('KeyA');
  const tone = await page.evaluate(async () => {
    const made = {};
    const create = AudioContext.prototype.createOscillator;
    AudioContext.prototype.createOscillator = function () {
      const oscillator = create.call(this);
      const stop = oscillator.stop.bind(oscillator);
      oscillator.stop = when => { made.length = when - this.currentTime; return stop(when); };
      made.oscillator = oscillator;
      return oscillator;
    };
    Module.pageBeep();
    return {type: made.oscillator.type, hz: made.oscillator.frequency.value, length: made.length};
  });
  assert.equal(tone.type, 'square');
  assert.equal(tone.hz, 1000);
  assert.ok(Math.abs(tone.length - 0.25) < 0.01, `${tone.length} s`);
  assert.deepEqual(page.problems, []);
  await page.close();
});
