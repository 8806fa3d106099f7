// The game's pictures read back in its page and compared with the golden
// ones there, where the browser decodes PNGs as it shows them: from the
// canvas, and from a screenshot in device pixels, block by block.
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {waitFor} from './wait.mjs';

export const goldenDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../golden');

// Puts the tools in the page; again after it was loaded anew.
export async function addPictureTools(page) {
  await page.evaluate(pictureTools);
}

// Defined in the page: its tools for pictures.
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
