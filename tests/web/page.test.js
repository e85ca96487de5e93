// The web page in a real browser: headless Chromium loads the site from a server on
// 127.0.0.1, keys go in through the DevTools protocol, and every frame on the canvas must be
// the native headless frame of the same keys, pixel for pixel.
// Run: node --test tests/web/  (NATIVE_BUILD and WEB_BUILD name the two build folders)
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const {test, before, after} = require('node:test');
const harness = require('./harness.js');

const root = path.resolve(__dirname, '..', '..');
const nativebuild = path.resolve(root, process.env.NATIVE_BUILD || 'build');
const webbuild = path.resolve(root, process.env.WEB_BUILD || 'build-web');
const viewer = path.join(nativebuild, 'bezierview');

let site, browser;

before(async () => {
  site = await harness.servesite(webbuild);
  browser = await harness.startbrowser();
});

after(async () => {
  if (browser) {
    await browser.close();
  }
  if (site) {
    site.server.close();
  }
});

async function openpage(query) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(site.origin + '/' + (query || ''), {waitUntil: 'load'});
  await page.waitForFunction(() => window.bezierpage && window.bezierpage.state !== 'loading');
  page.errors = errors;
  return page;
}

// The canvas read back, each pixel turned into its colour number (-1 for a colour that is
// not one of the 16).
async function canvasframe(page) {
  const encoded = await page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const palette = window.bezierpage.palette;
    const numbers = new Map();
    for (let n = 0; n < 16; n++) {
      numbers.set((palette[3 * n] << 16) | (palette[3 * n + 1] << 8) | palette[3 * n + 2], n);
    }
    const out = new Uint8Array(rgba.length / 4);
    for (let k = 0; k < out.length; k++) {
      const n = numbers.get((rgba[4 * k] << 16) | (rgba[4 * k + 1] << 8) | rgba[4 * k + 2]);
      out[k] = n === undefined ? 255 : n;
    }
    let binary = '';
    for (let k = 0; k < out.length; k += 8192) {
      binary += String.fromCharCode.apply(null, out.subarray(k, k + 8192));
    }
    return {width: canvas.width, height: canvas.height, pixels: btoa(binary)};
  });
  return {width: encoded.width, height: encoded.height,
          pixels: new Uint8Array(Buffer.from(encoded.pixels, 'base64'))};
}

function assertsameframe(shown, expected, what) {
  assert.equal(shown.width, expected.width, `${what}: width`);
  assert.equal(shown.height, expected.height, `${what}: height`);
  let differing = 0, first = -1;
  for (let k = 0; k < expected.pixels.length; k++) {
    if (shown.pixels[k] !== expected.pixels[k]) {
      differing++;
      first = first < 0 ? k : first;
    }
  }
  assert.equal(differing, 0, `${what}: ${differing} pixels differ, the first at ` +
               `(${first % expected.width}, ${Math.floor(first / expected.width)})`);
}

async function frames(page) {
  return page.evaluate(() => window.bezierpage.frames);
}

async function waitframes(page, count) {
  await page.waitForFunction((n) => window.bezierpage.frames >= n, {timeout: 10000}, count);
}

// Presses a key, with modifiers held, the way a person would.
async function press(page, key) {
  const parts = key.split('+');
  const main = parts.pop();
  for (const modifier of parts) {
    await page.keyboard.down(modifier);
  }
  await page.keyboard.press(main);
  for (const modifier of parts.reverse()) {
    await page.keyboard.up(modifier);
  }
}

async function screentext(page) {
  return page.evaluate(() => document.getElementById('text').textContent);
}

// The browser's keys and the key-script words the native run gets for them.
const session = [
  ['F1', 'F1'], ['ArrowUp', 'Up'], ['ArrowLeft', 'Left'], ['PageUp', 'PgUp'],
  ['Alt+F5', 'Alt-F5'], ['Control+F3', 'Ctrl-F3'], ['ArrowDown', 'Down'], ['PageDown', 'PgDn'],
  ['Alt+F5', 'Alt-F5'], ['F2', 'F2'], ['Control+F1', 'Ctrl-F1'], ['Shift+F3', 'Shift-F3'],
  ['KeyH', 'h'], ['Semicolon', ';'],  // plain characters: h is Alt-F1's code, ; is F1's
];

for (const adapter of ['vga', 'ega', 'ega64']) {
  test(`keys on ${adapter}: help, every frame and the report as the native program's`, async () => {
    const words = ['Space', ...session.map(([, word]) => word), 'Esc'].join(' ');
    const native = harness.nativeframes(viewer, adapter, words);
    assert.equal(native.frames.length, session.length + 1);
    const helpend = native.output.indexOf('continuar\n\n') + 'continuar\n\n'.length;
    const page = await openpage(`?adapter=${adapter}`);
    await page.waitForFunction(() => document.getElementById('text').textContent.includes('continuar'));
    assert.equal(await screentext(page), native.output.slice(0, helpend));
    const look = await page.evaluate(() => {
      const style = getComputedStyle(document.getElementById('text'));
      return {color: style.color, background: style.backgroundColor, family: style.fontFamily};
    });
    assert.deepEqual([look.color, look.background], ['rgb(255, 255, 255)', 'rgb(0, 0, 0)']);
    assert.match(look.family, /monospace/);
    // Every key the program is given is kept from the browser (F5 would reload the page).
    await page.evaluate(() => {
      window.keptfrombrowser = [];
      window.addEventListener('keydown', (event) => {
        window.keptfrombrowser.push(event.defaultPrevented);
      });
    });
    await press(page, 'Space');
    await waitframes(page, 1);
    assertsameframe(await canvasframe(page), native.frames[0], `${adapter} first frame`);
    for (let k = 0; k < session.length; k++) {
      await press(page, session[k][0]);
      await waitframes(page, k + 2);
      assertsameframe(await canvasframe(page), native.frames[k + 1],
                      `${adapter} after ${session[k][1]} (key ${k + 1})`);
    }
    assert.equal(await page.evaluate(() => location.search), `?adapter=${adapter}`,
                 'a key reached the browser (the page was reloaded)');
    const kept = await page.evaluate(() => window.keptfrombrowser);
    const modifiers = session.filter(([key]) => key.includes('+')).length;
    assert.equal(kept.length, session.length + 1 + modifiers, 'key presses seen (modifiers too)');
    assert.equal(kept.filter((prevented) => prevented).length, session.length + 1,
                 'every key given to the program, and no modifier alone, is kept from the browser');
    await press(page, 'Escape');
    await page.waitForFunction(() => window.bezierpage.state === 'ended');
    assert.equal(await screentext(page), native.output.slice(helpend).split('\n').slice(-25).join('\n'));
    assert.equal(await page.evaluate(() => window.bezierpage.exitstatus), 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('a shared link replays its keys, and the copied link gives the same picture', async () => {
  const words = 'Space Alt-F5 Alt-F5 Right PgUp F3';
  const native = harness.nativeframes(viewer, 'ega', words + ' Esc');
  const page = await openpage(`?adapter=ega&keys=${encodeURIComponent(words)}`);
  await waitframes(page, 5);
  await page.waitForFunction(() => window.bezierpage.waiting !== null);
  assert.equal(await frames(page), 6);
  assertsameframe(await canvasframe(page), native.frames[5], 'the link\'s frame');
  await press(page, 'F1');
  await waitframes(page, 7);
  await page.click('#copylink');
  await page.waitForFunction(() => document.getElementById('message').value.startsWith('http'));
  const link = new URL(await page.evaluate(() => document.getElementById('message').value));
  assert.equal(link.searchParams.get('adapter'), 'ega');
  assert.equal(link.searchParams.get('keys'), 'Space Alt-F5 Alt-F5 Right PgUp F3 F1');
  const shown = await canvasframe(page);
  const again = await openpage(link.search);
  await waitframes(again, 7);
  assertsameframe(await canvasframe(again), shown, 'the copied link\'s frame');
  await page.close();
  await again.close();
});

test('a link with a word that is not a key says so and starts without it', async () => {
  const page = await openpage('?keys=F1%20Nokey');
  await page.waitForFunction(() => document.getElementById('message').value !== '');
  assert.match(await page.evaluate(() => document.getElementById('message').value), /Nokey/);
  assert.equal(await frames(page), 0);
  await page.close();
});

test('the on-screen buttons are keys: a point raised, the colour changed, Esc', async () => {
  const native = harness.nativeframes(viewer, 'vga', 'Space Alt-F5 F3 Esc');
  const page = await openpage('');
  await page.click('#text');  // a tap on the help screen starts the graphics
  await waitframes(page, 1);
  assertsameframe(await canvasframe(page), native.frames[0], 'after the tap');
  await page.click('button[data-key="Alt-F5"]');
  await waitframes(page, 2);
  assertsameframe(await canvasframe(page), native.frames[1], 'after the raise button of point 5');
  await page.click('button[data-key="F3"]');
  await waitframes(page, 3);
  assertsameframe(await canvasframe(page), native.frames[2], 'after the F3 button');
  const plain = await page.$$eval('#keys .plain', (spans) => spans.map((s) => s.textContent));
  assert.deepEqual(plain.slice(0, 10), [';', '<', '=', '>', 'K', 'H', 'P', 'M', 'I', 'Q']);
  await page.click('button[data-key="Esc"]');
  await page.waitForFunction(() => window.bezierpage.state === 'ended');
  assert.equal(await page.$eval('#again', (button) => button.hidden), false);
  await page.click('#again');
  await page.waitForFunction(() => window.bezierpage.state === 'help' &&
                             document.getElementById('text').textContent.includes('continuar'));
  await page.keyboard.press('Enter');
  await waitframes(page, 4);
  assertsameframe(await canvasframe(page), native.frames[0], 'the first frame after starting again');
  await page.close();
});

test('save PNG writes the frame shown as a 16-colour PNG with the EGA aspect', async () => {
  const page = await openpage('?adapter=ega&keys=Space%20PgUp%20F4');
  await waitframes(page, 3);
  const shown = await canvasframe(page);
  await page.click('#savepng');
  await page.waitForFunction(() => window.bezierpage.lastpng !== undefined);
  const bytes = Buffer.from(await page.evaluate(async () => {
    const data = new Uint8Array(await window.bezierpage.lastpng.arrayBuffer());
    let binary = '';
    for (const byte of data) {
      binary += String.fromCharCode(byte);
    }
    return btoa(binary);
  }), 'base64');
  const file = path.join(require('node:os').tmpdir(), `bezier-saved-${process.pid}.png`);
  require('node:fs').writeFileSync(file, bytes);
  try {
    assertsameframe(harness.readframepng(file), shown, 'the saved PNG');
  } finally {
    require('node:fs').rmSync(file);
  }
  const phys = bytes.indexOf('pHYs');
  assert.ok(phys > 0, 'no pHYs chunk');
  assert.deepEqual([bytes.readUInt32BE(phys + 4), bytes.readUInt32BE(phys + 8)], [48, 35]);
  await page.close();
});

test('the picture follows the window: a whole scale with sharp pixels, EGA stretched to 4:3', async () => {
  const page = await openpage('?adapter=ega&keys=Space');
  await waitframes(page, 1);
  const cases = [
    {width: 1400, height: 1100, picture: [1280, 960]},  // twice across, 350 rows to 960
    {width: 1000, height: 700, picture: [640, 480]},
    // Three times across; four rows per pixel row (1400) lie within a twentieth of 4:3 (1440).
    {width: 2000, height: 1700, picture: [1920, 1400]},
  ];
  for (const size of cases) {
    await page.setViewport({width: size.width, height: size.height});
    await page.waitForFunction((w) => document.getElementById('picture').style.width === w + 'px',
                               {timeout: 5000}, size.picture[0]);
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('picture');
      const style = getComputedStyle(canvas);
      return {width: canvas.getBoundingClientRect().width, height: canvas.getBoundingClientRect().height,
              rendering: style.imageRendering, page: getComputedStyle(document.body).backgroundColor};
    });
    assert.deepEqual([shown.width, shown.height], size.picture, `in a window of ${size.width} x ${size.height}`);
    assert.equal(shown.rendering, 'pixelated');
    assert.equal(shown.page, 'rgb(0, 0, 0)');
  }
  await page.close();
});

test('the full-screen button puts the whole page in full screen and back', async () => {
  const page = await openpage('?keys=Space');
  await waitframes(page, 1);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === document.documentElement,
                             {timeout: 5000});
  const width = await page.$eval('#picture', (canvas) => parseFloat(canvas.style.width));
  assert.equal(width % 640, 0, `a whole scale in full screen (${width})`);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 5000});
  await page.close();
});
