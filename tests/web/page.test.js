// The web page in a real browser: headless Chromium loads the site from a server on
// 127.0.0.1, keys, taps and clicks go in through the DevTools protocol, and every frame on
// the canvas must be the native headless frame of the same keys, pixel for pixel. Beside the
// frames: the layout on phones and desktops, keyboard focus, long and bad links, a failed
// load, offline use and an accessibility check.
// Run: node --test tests/web/  (NATIVE_BUILD and WEB_BUILD name the two build folders)
'use strict';

const assert = require('node:assert/strict');
const childprocess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test, before, after} = require('node:test');
const harness = require('./harness.js');

const root = path.resolve(__dirname, '..', '..');
const nativebuild = path.resolve(root, process.env.NATIVE_BUILD || 'build');
const webbuild = path.resolve(root, process.env.WEB_BUILD || 'build-web');
const viewer = path.join(nativebuild, 'bezierview');
const plotter = path.join(nativebuild, 'bezierplot');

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

// A page of the site, loaded and past its loading. options: viewport, context (a browser
// context of its own), origin, before(page) (called before the page is loaded), and until
// (what the page must reach; by default the program is loaded).
async function openpage(query, options = {}) {
  const page = await (options.context || browser).newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (options.viewport) {
    await page.setViewport(options.viewport);
  }
  if (options.before) {
    await options.before(page);
  }
  await page.goto((options.origin || site.origin) + '/' + (query || ''), {waitUntil: 'load'});
  await page.waitForFunction(options.until ||
                             (() => window.bezierpage && window.bezierpage.state !== 'loading'));
  page.errors = errors;
  return page;
}

// Every task over 50 ms from the page's start, as the Long Tasks API reports them.
async function watchlongtasks(page) {
  await page.evaluateOnNewDocument(() => {
    window.longtasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        window.longtasks.push(Math.round(entry.duration));
      }
    }).observe({type: 'longtask', buffered: true});
  });
}

async function messagetext(page) {
  return page.evaluate(() => document.getElementById('message').value);
}

// The screen's pixels as the page last painted them, read back, each pixel turned into its
// colour number (-1 for a colour that is not one of the 16): the picture's canvas at a whole
// scale, the canvas of the screen's size the page keeps beside it between whole scales (where
// the picture itself is the sharp picture of those pixels, checked on its own).
async function canvasframe(page) {
  const encoded = await page.evaluate(() => {
    const canvas = window.bezierpage.screencanvas;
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

test('a shared link replays its keys; "Copiar link" copies the session, without the Esc that ended it', async () => {
  const words = 'Space Alt-F5 Alt-F5 Right PgUp F3';
  const native = harness.nativeframes(viewer, 'ega', words + ' F1 Esc');
  const context = await browser.createBrowserContext();
  await context.overridePermissions(site.origin, ['clipboard-read', 'clipboard-write',
                                                  'clipboard-sanitized-write']);
  const page = await openpage(`?adapter=ega&keys=${encodeURIComponent(words)}`, {context});
  await waitframes(page, 5);
  await page.waitForFunction(() => window.bezierpage.waiting !== null);
  assert.equal(await frames(page), 6);
  assertsameframe(await canvasframe(page), native.frames[5], 'the link\'s frame');
  await press(page, 'F1');
  await waitframes(page, 7);
  const shown = await canvasframe(page);
  const copy = async () => {
    await page.evaluate(() => { document.getElementById('message').value = ''; });
    await page.click('#copylink');
    await page.waitForFunction(() => document.getElementById('message').value !== '');
    assert.equal(await messagetext(page), 'Link copiado.');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, await page.$eval('#sharedlink', (a) => a.href), 'the link shown');
    return new URL(copied);
  };
  const link = await copy();
  assert.equal(link.searchParams.get('adapter'), 'ega');
  assert.equal(link.searchParams.get('keys'), words + ' F1');
  // The next action's confirmation takes the link's place.
  await page.click('#savepng');
  await page.waitForFunction(() => window.bezierpage.lastpng !== undefined);
  assert.equal(await messagetext(page), 'PNG salvo: bezier-7.png.');
  // After Esc the session's link still opens on the last picture, not on the report.
  await press(page, 'Escape');
  await page.waitForFunction(() => window.bezierpage.state === 'ended');
  assert.equal((await copy()).href, link.href);
  const again = await openpage(link.search);
  await waitframes(again, 7);
  await again.waitForFunction(() => window.bezierpage.waiting !== null);
  assert.equal(await again.evaluate(() => window.bezierpage.state), 'graphics');
  assertsameframe(await canvasframe(again), shown, 'the copied link\'s frame');
  assertsameframe(shown, native.frames[6], 'the native frame');
  await again.close();
  await context.close();
});

test('a link\'s net: the native frames from that net file; "Copiar link" keeps the net', async () => {
  // x and y off the start grid too, in the order of the closing report.
  const points = [[-6, -4.5, 1], [-5.5, 0.5, 2], [-4, 6, 0.5], [0.5, -5, -1], [1, 1, 9],
                  [-0.5, 4.5, 1], [5, -6, 2.5], [6.5, 0, 1], [4, 5.5, -2]];
  const file = path.join(os.tmpdir(), `bezier-net-${process.pid}.txt`);
  fs.writeFileSync(file, points.map((p, k) =>
    `    P[${Math.floor(k / 3)}][${k % 3}] = (${p.map((c) => c.toFixed(1)).join(', ')})\n`).join(''));
  const words = 'Space Alt-F5 PgUp';
  let native;
  try {
    native = harness.nativeframes(viewer, 'vga', words + ' F1 Esc', {arguments: ['--net', file]});
  } finally {
    fs.rmSync(file, {force: true});
  }
  const net = points.map((p) => p.join(',')).join(';');
  const context = await browser.createBrowserContext();
  await context.overridePermissions(site.origin, ['clipboard-read', 'clipboard-write',
                                                  'clipboard-sanitized-write']);
  const page = await openpage(`?net=${encodeURIComponent(net)}&keys=${encodeURIComponent(words)}`,
                              {context});
  await waitframes(page, 3);
  await page.waitForFunction(() => window.bezierpage.waiting !== null);
  assertsameframe(await canvasframe(page), native.frames[2], 'the link\'s frame');
  await press(page, 'F1');
  await waitframes(page, 4);
  assertsameframe(await canvasframe(page), native.frames[3], 'after F1');
  await page.click('#copylink');
  await page.waitForFunction(() => document.getElementById('message').value !== '');
  const copied = new URL(await page.evaluate(() => navigator.clipboard.readText()));
  assert.equal(copied.searchParams.get('net'), net);
  assert.equal(copied.searchParams.get('keys'), words + ' F1');
  // A net that is not nine points is said as the program says it, and nothing is drawn.
  const bad = await openpage(`?net=${encodeURIComponent('1,2,3;4,5')}`);
  await bad.waitForFunction(() => window.bezierpage.state === 'ended');
  assert.equal(await bad.evaluate(() => window.bezierpage.exitstatus), 2);
  assert.match(await screentext(bad), /net\.txt, line 2 "P\[0\]\[1\] = \(4, 5\)": wants ','/);
  assert.equal(await frames(bad), 0);
  await bad.close();
  await page.close();
  await context.close();
});

// A bad link says what is wrong in a short message that names the bad word, starts without
// its keys, and keeps the picture its room; "Recomeçar" drops the link and the message.
test('bad links: the bad word named in a short message, the picture kept in place', async () => {
  const cases = [
    {keys: 'F1%20Nokey', message: /«Nokey», que não é uma tecla/},
    {keys: 'Space%20F1%00Up', message: /«F1\\x00Up»/},           // a NUL is no end of the link
    {keys: 'Space%01', message: /«Space\\x01»/},
    {keys: 'Space%20' + 'w'.repeat(6000), message: new RegExp(`«${'w'.repeat(40)}\\.\\.\\.»`)},
    {keys: 'Space%20' + 'Up%20'.repeat(1700), message: /longo demais \(\d+ caracteres; o máximo é 8000\)/},
    {keys: 'Space%20' + 'x'.repeat(100000), message: /longo demais/},
  ];
  for (const c of cases) {
    const page = await openpage('?keys=' + c.keys);
    await page.waitForFunction(() => document.getElementById('message').value !== '');
    const said = await messagetext(page);
    assert.match(said, c.message, c.keys.slice(0, 40));
    assert.ok(said.length < 200, `a message of ${said.length} characters`);
    assert.equal(await frames(page), 0, 'a key of the bad link was given to the program');
    await page.click('#screen');
    await waitframes(page, 1);
    const room = await page.evaluate(() => ({
      picture: document.getElementById('picture').getBoundingClientRect().height,
      controls: document.getElementById('controls').getBoundingClientRect().height,
    }));
    assert.ok(room.picture > 200, `the picture is ${room.picture} px high`);
    assert.ok(room.controls < 600, `the controls are ${room.controls} px high`);
    await page.close();
  }
  const page = await openpage('?adapter=ega&keys=F1%20Nokey');
  await page.click('#again');
  await page.waitForFunction(() => window.bezierpage.state === 'help');
  assert.equal(await messagetext(page), '');
  assert.equal(await page.evaluate(() => location.search), '?adapter=ega');
  await page.keyboard.press('Space');
  await waitframes(page, 1);
  assert.equal(await page.evaluate(() => window.bezierpage.screencanvas.height), 350);
  // However keys come (a flood of typing, a script given to the page), at most 4,096 wait.
  await page.waitForFunction(() => window.bezierpage.waiting !== null);
  assert.deepEqual(await page.evaluate(() => ['x '.repeat(4097), 'x '.repeat(4000),
                                              'x '.repeat(97), 'x '.repeat(96)].map(
    (keys) => window.bezierpage.type(keys))), [false, true, false, true]);
  await page.close();
});

test('adapters are named in any case; an unknown one is said and the default taken', async () => {
  const cases = [
    {adapter: 'EGA', height: 350, message: ''},
    {adapter: 'Ega64', height: 200, message: ''},
    {adapter: 'cga', height: 480, message: /Não há adaptador «cga»; os adaptadores são vga, ega e ega64\. Começando com vga\./},
    {adapter: '%1b[2J' + 'v'.repeat(500), height: 480, message: /«\\x1b\[2Jv{36}\.\.\.»/},
  ];
  for (const c of cases) {
    const page = await openpage(`?adapter=${c.adapter}&keys=Space`);
    await waitframes(page, 1);
    assert.equal(await page.evaluate(() => window.bezierpage.screencanvas.height), c.height, c.adapter);
    const said = await messagetext(page);
    if (c.message) {
      assert.match(said, c.message);
    } else {
      assert.equal(said, '');
    }
    if (c.height === 480) {
      await press(page, 'Escape');
      await page.waitForFunction(() => window.bezierpage.state === 'ended');
      assert.equal(await page.evaluate(() => window.bezierpage.exitstatus), 0);
      await page.click('#again');
      await page.waitForFunction(() => window.bezierpage.state === 'help');
      assert.equal(await messagetext(page), '', '"Recomeçar" leaves the message behind');
      assert.equal(await page.evaluate(() => location.search), '');
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('the on-screen buttons are keys: a point raised, the colour changed, Esc', async () => {
  const native = harness.nativeframes(viewer, 'vga', 'Space Alt-F5 F3 Esc');
  const page = await openpage('', {viewport: {width: 390, height: 844, deviceScaleFactor: 3,
                                             isMobile: true, hasTouch: true}});
  // A tap anywhere on the help screen, not only on its text, starts the graphics.
  const corner = await page.$eval('#screen', (room) => {
    const box = room.getBoundingClientRect();
    return {x: box.right - 5, y: box.top + 5};
  });
  await page.touchscreen.tap(corner.x, corner.y);
  await waitframes(page, 1);
  assertsameframe(await canvasframe(page), native.frames[0], 'after the tap');
  await page.tap('button[data-key="Alt-F5"]');
  await waitframes(page, 2);
  assertsameframe(await canvasframe(page), native.frames[1], 'after the raise button of point 5');
  await page.click('button[data-key="F3"]');
  await waitframes(page, 3);
  assertsameframe(await canvasframe(page), native.frames[2], 'after the F3 button');
  const plain = await page.$$eval('#controls button[data-key]', (buttons) => Object.fromEntries(
    buttons.map((b) => [b.dataset.key, b.parentElement.querySelector('.plain').textContent])));
  assert.deepEqual(plain, {
    F1: ';', F2: '<', F3: '=', F4: '>', PgUp: 'I', PgDn: 'Q', Esc: '', Up: 'H', Left: 'K',
    Right: 'M', Down: 'P', 'Alt-F1': 'h', 'Ctrl-F1': '^', 'Alt-F2': 'i', 'Ctrl-F2': '_',
    'Alt-F3': 'j', 'Ctrl-F3': '`', 'Alt-F4': 'k', 'Ctrl-F4': 'a', 'Alt-F5': 'l', 'Ctrl-F5': 'b',
    'Alt-F6': 'm', 'Ctrl-F6': 'c', 'Alt-F7': 'n', 'Ctrl-F7': 'd', 'Alt-F8': 'o', 'Ctrl-F8': 'e',
    'Alt-F9': 'p', 'Ctrl-F9': 'f',
  });
  // The D-pad: Up above Down, Left and Right either side; the points three by three.
  const at = await page.$$eval('#controls button[data-key]', (buttons) => Object.fromEntries(
    buttons.map((b) => [b.dataset.key, b.getBoundingClientRect().toJSON()])));
  assert.ok(at.Up.bottom <= at.Left.top && at.Left.bottom <= at.Down.top, 'arrows up and down');
  assert.ok(at.Left.right <= at.Up.left && at.Up.right <= at.Right.left, 'arrows left and right');
  assert.ok(Math.abs(at.Left.top - at.Right.top) < 1);
  for (const [a, b, side] of [[1, 2, 'beside'], [2, 3, 'beside'], [1, 4, 'above'], [4, 7, 'above']]) {
    const first = at['Alt-F' + a], second = at['Alt-F' + b];
    assert.ok(side === 'beside' ? Math.abs(first.top - second.top) < 1 && first.right < second.left
                                : first.bottom < second.top && Math.abs(first.left - second.left) < 1,
              `point ${a} ${side} point ${b}`);
  }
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

// The page writes its PNG itself (the program's writer needs zlib, which this emscripten
// cannot bring): libpng must read it as the screen shown, and its header, palette and aspect
// must be the native frame file's, byte for byte.
test('save PNG writes the frame shown as the native program writes it, and libpng reads it back', async () => {
  const keys = 'Space PgUp F4';
  const native = harness.nativeframes(viewer, 'ega', keys, {last: true});
  const page = await openpage('?adapter=ega&keys=' + encodeURIComponent(keys));
  await waitframes(page, 3);
  await page.waitForFunction(() => window.bezierpage.waiting !== null);
  const shown = await canvasframe(page);
  assertsameframe(shown, native.frames[0], 'the frame shown');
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
  const chunks = harness.pngchunks(bytes);
  const nativechunks = harness.pngchunks(native.files[0]);
  assert.deepEqual(chunks.map((c) => c.type), ['IHDR', 'PLTE', 'pHYs', 'IDAT', 'IEND']);
  for (const type of ['IHDR', 'PLTE', 'pHYs']) {
    assert.deepEqual(chunks.find((c) => c.type === type).data,
                     nativechunks.find((c) => c.type === type).data, `the ${type} chunk`);
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'bezier-saved-'));
  try {
    const saved = path.join(folder, 'saved.png');
    fs.writeFileSync(saved, bytes);
    assertsameframe(harness.readframepng(saved), shown, 'the saved PNG');
    // Through libpng (bezierplot's reader, which checks every chunk's CRC) to a screen image
    // and back to a PNG of the native writer.
    const screenimage = path.join(folder, 'saved.img'), back = path.join(folder, 'back.png');
    childprocess.execFileSync(plotter, ['--adapter', 'ega', '--png-to-img', saved, screenimage]);
    childprocess.execFileSync(plotter, ['--adapter', 'ega', '--img-to-png', screenimage, back]);
    assertsameframe(harness.readframepng(back), shown, 'the saved PNG as libpng read it');
    bytes[bytes.indexOf('IDAT') + 20] ^= 1;
    fs.writeFileSync(saved, bytes);
    assert.throws(() => childprocess.execFileSync(plotter, ['--adapter', 'ega', '--png-to-img',
                                                            saved, screenimage], {stdio: 'ignore'}),
                  'libpng took a damaged file: the check above would not see a bad one');
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
  await page.close();
});

// The centre pixel of every control point's marker in the last frame of a native run: the
// overlays draw each marker as five pixels, its centre first.
function nativemarkers(adapter, keys) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'bezier-markers-'));
  try {
    const trace = path.join(folder, 'run.trace');
    childprocess.execFileSync(viewer, ['--device', 'headless', '--adapter', adapter, '--keys', keys,
                                       '--trace', trace], {stdio: 'ignore'});
    const frames = fs.readFileSync(trace, 'utf8').split(/^frame .*$/m);
    const pixels = frames[frames.length - 2].split('\n').filter((line) => line.startsWith('putpixel '));
    assert.equal(pixels.length, 45, `the last frame of '${keys}' has no nine markers`);
    return Array.from({length: 9}, (_, k) => pixels[5 * k].split(' ').slice(1, 3).map(Number));
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

// Where on the page (CSS pixels) the middle of a screen pixel is shown.
async function screenplace(page) {
  const box = await page.$eval('#picture', (canvas) => ({
    ...canvas.getBoundingClientRect().toJSON(), width: canvas.getBoundingClientRect().width,
    screenwidth: window.bezierpage.width, screenheight: window.bezierpage.height}));
  return (x, y) => ({x: box.left + (x + 0.5) * box.width / box.screenwidth,
                     y: box.top + (y + 0.5) * box.height / box.screenheight});
}

async function waitidle(page, count) {
  await page.waitForFunction((n) => window.bezierpage.frames === n && window.bezierpage.waiting !== null,
                             {timeout: 10000}, count);
}

// The keys of the session so far, as "Copiar link" carries them.
async function linkkeys(page) {
  await page.click('#copylink');
  await page.waitForFunction(() => !document.getElementById('sharedlink').hidden);
  return new URL(await page.$eval('#sharedlink', (a) => a.href)).searchParams.get('keys');
}

// The mouse on the picture: a notch of the wheel away is PgUp, towards PgDn (half notches
// add up); a drag begun on point 5's marker raises point 5, one Alt-F5 per 16 pixels; a drag
// elsewhere turns the view, an arrow per 16 pixels on each axis. Each step's frame is the
// native frame of the keys the link then carries, and the report says where point 5 ended.
test('the mouse on the canvas: wheel, a drag of point 5 and of the view as the native frames of their keys', async () => {
  const page = await openpage('?keys=Space');
  await waitidle(page, 1);
  const style = await page.evaluate(() => ['picture', 'screen', 'controls'].map(
    (id) => getComputedStyle(document.getElementById(id)).touchAction));
  assert.deepEqual(style, ['none', 'auto', 'auto'], 'touch-action of the picture, its room and the keys');
  const at = await screenplace(page);
  await page.mouse.move(at(320, 300).x, at(320, 300).y);
  const checkpoints = [];
  const checkpoint = async (count) => {
    await waitidle(page, count);
    checkpoints.push({count, frame: await canvasframe(page)});
  };
  await page.mouse.wheel({deltaY: -100});
  await checkpoint(2);
  for (const deltaY of [100, 100, 50, 50, 100, 100, 100]) {
    await page.mouse.wheel({deltaY});
  }
  await checkpoint(8);
  const zoomed = 'Space PgUp PgDn PgDn PgDn PgDn PgDn PgDn';
  const [x5, y5] = nativemarkers('vga', zoomed)[4];
  assert.ok(y5 > 50, `point 5's marker at (${x5}, ${y5}) is not well on the picture`);
  // The cursor, as in the window: a hand over the marker, up and down while dragging it.
  const cursor = () => page.$eval('#picture', (canvas) => canvas.style.cursor);
  await page.mouse.move(at(x5, y5).x, at(x5, y5).y);
  assert.equal(await cursor(), 'pointer');
  await page.mouse.down();
  await page.mouse.move(at(x5 + 3, y5 - 40).x, at(x5 + 3, y5 - 40).y, {steps: 5});
  assert.equal(await cursor(), 'ns-resize');
  await page.mouse.up();
  await checkpoint(10);
  await page.mouse.move(at(60, 400).x, at(60, 400).y);
  assert.equal(await cursor(), '');
  await page.mouse.down();
  await page.mouse.move(at(100, 420).x, at(100, 420).y, {steps: 4});
  await page.mouse.up();
  await checkpoint(13);
  // A click and the right button give nothing.
  await page.mouse.click(at(60, 400).x, at(60, 400).y);
  await page.mouse.down({button: 'right'});
  await page.mouse.move(at(200, 400).x, at(200, 400).y, {steps: 4});
  await page.mouse.up({button: 'right'});
  const keys = await linkkeys(page);
  assert.equal(keys, zoomed + ' Alt-F5 Alt-F5 Right Right Down');
  assert.equal(await frames(page), 13, 'a click or the right button drew a frame');
  const native = harness.nativeframes(viewer, 'vga', keys + ' Esc');
  for (const {count, frame} of checkpoints) {
    assertsameframe(frame, native.frames[count - 1], `frame ${count}`);
  }
  await press(page, 'Escape');
  await page.waitForFunction(() => window.bezierpage.state === 'ended');
  const report = await screentext(page);
  assert.ok(report.includes('P[1][1] = (  0.0,   0.0,  13.0)'), report);  // two steps up from 11
  const helpend = native.output.indexOf('continuar\n\n') + 'continuar\n\n'.length;
  assert.equal(report, native.output.slice(helpend).split('\n').slice(-25).join('\n'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A press while keys are still being drawn waits for them: it takes the marker under it in
// the frame those keys end on, not in the frame on show when it came. Here the mouse is
// pressed where point 5's marker will be once a burst of keys has zoomed out (at the press
// it is still above the picture) and dragged up: point 5 rises, after the burst's keys.
test('a press behind keys still being drawn takes the marker of the frame they end on', async (t) => {
  const context = await browser.createBrowserContext();
  await context.overridePermissions(site.origin, ['clipboard-read', 'clipboard-write']);
  const page = await openpage('?keys=Space', {context});
  await waitidle(page, 1);
  const at = await screenplace(page);
  const burst = [...Array.from({length: 100}, (_, k) => (k % 2 ? 'Left' : 'Right')),
                 'PgDn', 'PgDn', 'PgDn', 'PgDn', 'PgDn', 'PgDn'];
  const [x5, y5] = nativemarkers('vga', ['Space', ...burst].join(' '))[4];
  const cdp = await page.createCDPSession();
  const mouse = (type, [x, y]) => cdp.send('Input.dispatchMouseEvent', {
    type, ...at(x, y), button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1});
  await page.evaluate((words) => window.bezierpage.type(words), burst.join(' '));
  await mouse('mousePressed', [x5, y5]);
  const pressedat = await frames(page);
  for (let step = 1; step <= 4; step++) {
    await mouse('mouseMoved', [x5, y5 - 10 * step]);
  }
  await mouse('mouseReleased', [x5, y5 - 40]);
  t.diagnostic(`pressed after ${pressedat - 1} of ${burst.length} keys were drawn`);
  assert.ok(pressedat < burst.length - 5, 'the burst had zoomed out before the press');
  await waitidle(page, burst.length + 3);
  assert.equal(await linkkeys(page), ['Space', ...burst, 'Alt-F5', 'Alt-F5'].join(' '));
  assert.deepEqual(page.errors, []);
  await page.close();
  await context.close();
});

// Touch on a phone at three device pixels to a CSS pixel: two fingers moved apart are PgUp
// per 32 pixels of their distance; one finger turns the view; a finger that lands a fingertip
// from a marker (further than the mouse's reach) takes the point. Then "Copiar link" carries
// the keys, and its link replays to the same picture.
test('touch on a phone: a pinch, a drag of the view and of a point, and the link that replays them', async () => {
  const context = await browser.createBrowserContext();
  await context.overridePermissions(site.origin, ['clipboard-read', 'clipboard-write',
                                                  'clipboard-sanitized-write']);
  const page = await openpage('?keys=Space', {context, viewport: phone});
  await waitidle(page, 1);
  const at = await screenplace(page);
  const cdp = await page.createCDPSession();
  const fingers = (points) => points.map(([x, y], id) => ({...at(x, y), id, radiusX: 4, radiusY: 4}));
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: fingers([[220, 420], [420, 420]])});
  for (let step = 1; step <= 4; step++) {
    await cdp.send('Input.dispatchTouchEvent',
                   {type: 'touchMove', touchPoints: fingers([[220 - 10 * step, 420], [420 + 10 * step, 420]])});
  }
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await waitidle(page, 3);
  const pinched = await canvasframe(page);
  const [x1, y1] = nativemarkers('vga', 'Space PgUp PgUp')[0];
  await page.touchscreen.touchStart(at(x1, y1 + 9).x, at(x1, y1 + 9).y);
  for (let step = 1; step <= 4; step++) {
    await page.touchscreen.touchMove(at(x1, y1 + 9 + 10 * step).x, at(x1, y1 + 9 + 10 * step).y);
  }
  await page.touchscreen.touchEnd();
  await waitidle(page, 5);
  await page.touchscreen.touchStart(at(600, 440).x, at(600, 440).y);
  await page.touchscreen.touchMove(at(600, 400).x, at(600, 400).y);
  await page.touchscreen.touchEnd();
  await waitidle(page, 7);
  const shown = await canvasframe(page);
  const keys = await linkkeys(page);
  assert.equal(keys, 'Space PgUp PgUp Ctrl-F1 Ctrl-F1 Up Up');
  const native = harness.nativeframes(viewer, 'vga', keys);
  assertsameframe(pinched, native.frames[2], 'after the pinch');
  assertsameframe(shown, native.frames[6], 'after the drags');
  const again = await openpage('?' + new URLSearchParams({adapter: 'vga', keys}).toString());
  await waitidle(again, 7);
  assertsameframe(await canvasframe(again), shown, 'the link\'s frame');
  assert.deepEqual(page.errors, []);
  await again.close();
  await page.close();
  await context.close();
});

// "Gravar" records every frame drawn from the picture on show on (or from the first, when
// pressed on the help screen); pressed again, it downloads the GIF. ImageMagick decodes it:
// one frame per frame drawn, each the native frame of the same keys, held as long as it was
// on show (a pause of about half a second before the last key), the aspect byte the native
// recording's, looping.
test('"Gravar", three keys, "Gravar" downloads a GIF of the native frames', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'bezier-gif-'));
  const context = await browser.createBrowserContext({downloadBehavior: {policy: 'allow', downloadPath: folder}});
  const cases = [
    {adapter: 'ega', link: '', keys: ['Space', 'F3', 'PgUp'], frames: [0, 1, 2]},
    {adapter: 'ega64', link: 'Space Alt-F5', keys: ['Left', 'Alt-F5', 'F4'], frames: [1, 2, 3, 4]},
  ];
  try {
    for (const c of cases) {
      const words = (c.link ? c.link + ' ' : '') + c.keys.join(' ');
      const native = harness.nativeframes(viewer, c.adapter, words);
      const nativegif = path.join(folder, 'native.gif');
      childprocess.execFileSync(viewer, ['--device', 'headless', '--adapter', c.adapter, '--keys', words,
                                         '--record', nativegif], {stdio: 'ignore'});
      const page = await openpage(`?adapter=${c.adapter}&keys=${encodeURIComponent(c.link)}`, {context});
      const before = c.link ? c.link.split(' ').length : 0;
      await page.waitForFunction((n) => window.bezierpage.frames === n && window.bezierpage.waiting !== null,
                                 {}, before);
      await page.click('#record');
      assert.equal(await page.$eval('#record', (b) => b.textContent), 'Parar gravação');
      for (let k = 0; k < c.keys.length; k++) {
        if (k === c.keys.length - 1) {
          await new Promise((resolve) => setTimeout(resolve, 500));
        }
        await page.evaluate((word) => window.bezierpage.type(word), c.keys[k]);
        await waitidle(page, before + k + 1);
      }
      await page.click('#record');
      await page.waitForFunction(() => window.bezierpage.lastgif !== undefined);
      assert.match(await messagetext(page), new RegExp(`GIF salvo: ${c.frames.length} quadros`));
      assert.equal(await page.$eval('#record', (b) => b.textContent), 'Gravar');
      const name = `bezier-${before + c.keys.length}.gif`;
      const file = path.join(folder, name);
      for (let wait = 0; wait < 100 && !fs.existsSync(file); wait++) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      const bytes = fs.readFileSync(file);
      assert.equal(bytes[12], fs.readFileSync(nativegif)[12], `${c.adapter}: the aspect byte`);
      assert.ok(bytes.includes(Buffer.from([...Buffer.from('NETSCAPE2.0'), 3, 1, 0, 0])),
                `${c.adapter}: no loop for ever`);
      const {width, height} = native.frames[0];
      const rgb = childprocess.execFileSync('convert', [file, '-coalesce', 'rgb:-'], {maxBuffer: 1 << 26});
      const palette = await page.evaluate(() => Array.from(window.bezierpage.palette));
      const colour = new Map(Array.from({length: 16}, (_, n) => [palette.slice(3 * n, 3 * n + 3).join(), n]));
      assert.equal(rgb.length, c.frames.length * width * height * 3, `${c.adapter}: frames in the GIF`);
      c.frames.forEach((nativeframe, k) => {
        const pixels = new Uint8Array(width * height);
        for (let p = 0; p < pixels.length; p++) {
          const at = (k * pixels.length + p) * 3;
          const n = colour.get(`${rgb[at]},${rgb[at + 1]},${rgb[at + 2]}`);
          pixels[p] = n === undefined ? 255 : n;
        }
        assertsameframe({width, height, pixels}, native.frames[nativeframe], `${c.adapter}: GIF frame ${k + 1}`);
      });
      const delays = childprocess.execFileSync('identify', ['-format', '%T ', file]).toString().trim()
        .split(' ').map(Number);
      assert.equal(delays.length, c.frames.length);
      assert.ok(delays.every((delay) => delay >= 2 && delay <= 200), `delays ${delays}`);
      assert.ok(delays[delays.length - 2] >= 45, `the frame before the pause: ${delays}`);
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  } finally {
    await context.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
});

const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const phoneside = {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const tablet = {width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true};

// The picture takes the room left by the keys: at a whole scale of device pixels when that
// fills at least four fifths of the width the largest picture would have, else the largest
// picture that fits (the EGA modes in 4:3, or with whole rows at a whole scale). At a whole
// scale the canvas keeps the screen's size, stretched by the page's display; between whole
// scales it has the picture's size in device pixels, for the sharp picture. minshare: the
// least part of the viewport the picture must cover.
test('the picture fills the screen on phones, tablets and desktops; touch buttons are 44 px', async () => {
  const cases = [
    {what: 'desktop', adapter: 'vga', viewport: {width: 1280, height: 800}, minshare: 0.6},
    {what: 'tall desktop, EGA', adapter: 'ega', viewport: {width: 1400, height: 1100}, minshare: 0.55},
    {what: 'large desktop, EGA', adapter: 'ega', viewport: {width: 2000, height: 1700}, minshare: 0.75,
     whole: [1920, 1400]},  // 3x, with 4 rows per screen row
    {what: 'phone upright', adapter: 'vga', viewport: phone, minshare: 0.33, minwidth: 385},
    {what: 'phone on its side', adapter: 'ega', viewport: phoneside, minshare: 0.4},
    {what: 'tablet upright', adapter: 'vga', viewport: tablet, minshare: 0.5, minwidth: 800},
  ];
  for (const c of cases) {
    const what = `${c.what}, ${c.viewport.width} x ${c.viewport.height} at ${c.viewport.deviceScaleFactor || 1}`;
    const page = await openpage(`?adapter=${c.adapter}`, {viewport: c.viewport});
    await page.waitForFunction(() => document.getElementById('text').textContent.includes('continuar'));
    const help = await page.$eval('#text', (text) => ({
      size: parseFloat(getComputedStyle(text).fontSize), overflow: text.scrollWidth - text.clientWidth,
    }));
    assert.ok(help.size >= 13, `${what}: the help text is ${help.size} px`);
    assert.ok(help.overflow <= 0, `${what}: the help text runs ${help.overflow} px past its panel`);
    await page.click('#screen');
    await waitframes(page, 1);
    const shown = await page.evaluate(() => {
      const box = (element) => element.getBoundingClientRect().toJSON();
      const canvas = document.getElementById('picture');
      return {picture: box(canvas), room: box(document.getElementById('screen')),
              canvas: [canvas.width, canvas.height], ratio: devicePixelRatio,
              rendering: getComputedStyle(canvas).imageRendering,
              buttons: Array.from(document.querySelectorAll('#controls button:not([hidden])'), box)};
    });
    const screenheight = {vga: 480, ega: 350}[c.adapter];
    assert.equal(shown.rendering, 'pixelated');
    const width = Math.round(shown.picture.width * shown.ratio);
    const height = Math.round(shown.picture.height * shown.ratio);
    assert.deepEqual(shown.canvas, width % 640 === 0 ? [640, screenheight] : [width, height],
                     `${what}: the canvas's own size`);
    const roomwidth = Math.floor(shown.room.width * shown.ratio);
    const roomheight = Math.floor(shown.room.height * shown.ratio);
    const largest = Math.min(roomwidth, Math.floor(roomheight * 4 / 3));
    assert.ok(width <= roomwidth && height <= roomheight, `${what}: ${width} x ${height} overflows`);
    const whole = width % 640 === 0;
    if (whole) {
      assert.ok(width * 5 >= largest * 4, `${what}: a whole scale of ${width} of ${largest}`);
      const rows = height % screenheight === 0 && Math.abs(height - width * 3 / 4) * 20 <= width * 3 / 4;
      assert.ok(rows || Math.abs(height - width * 3 / 4) <= 1, `${what}: ${width} x ${height} is not 4:3`);
    } else {
      assert.ok(Math.abs(width - largest) <= 1, `${what}: ${width} is neither a whole scale nor ${largest}`);
      assert.ok(Math.floor(largest / 640) * 640 * 5 < largest * 4, `${what}: a whole scale would fill it`);
      assert.ok(Math.abs(height - width * 3 / 4) <= 1, `${what}: ${width} x ${height} is not 4:3`);
    }
    if (c.whole) {
      assert.deepEqual([width, height], c.whole, what);
    }
    const share = shown.picture.width * shown.picture.height / (c.viewport.width * c.viewport.height);
    assert.ok(share >= c.minshare, `${what}: the picture covers ${(share * 100).toFixed(0)} % of the page`);
    if (c.minwidth) {
      assert.ok(shown.picture.width >= c.minwidth, `${what}: the picture is ${shown.picture.width} px wide`);
    }
    for (const button of shown.buttons) {
      const least = c.viewport.hasTouch ? 44 : 24;
      assert.ok(button.width >= least && button.height >= least,
                `${what}: a button of ${button.width} x ${button.height}`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

// The picture as the display shows it, in device pixels: the canvas's box cut from a
// screenshot of the viewport at the page's device scale; with the screen's size and colours.
async function shownpicture(page) {
  const box = await page.evaluate(() => {
    const canvas = document.getElementById('picture').getBoundingClientRect();
    return {x: canvas.left, y: canvas.top, width: canvas.width, height: canvas.height,
            ratio: devicePixelRatio, screenwidth: window.bezierpage.width,
            screenheight: window.bezierpage.height, palette: Array.from(window.bezierpage.palette)};
  });
  const whole = harness.readrgbpng(Buffer.from(await page.screenshot()));
  const [left, top] = [Math.round(box.x * box.ratio), Math.round(box.y * box.ratio)];
  const width = Math.round(box.width * box.ratio), height = Math.round(box.height * box.ratio);
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    rgb.set(whole.rgb.subarray(((top + y) * whole.width + left) * 3,
                               ((top + y) * whole.width + left + width) * 3), y * width * 3);
  }
  return {width, height, rgb, screenwidth: box.screenwidth, screenheight: box.screenheight,
          palette: box.palette};
}

// Shows a frame of one-pixel lines through the page's own port, as the program presents its
// frames: every other screen column white (columns) or every other row (rows).
async function showlines(page, lines) {
  await page.evaluate((across) => {
    const {width, height, program} = window.bezierpage;
    const pixels = new Uint8Array(width * height);
    for (let k = 0; k < pixels.length; k++) {
      pixels[k] = (across ? k % width : Math.floor(k / width)) % 2 === 0 ? 15 : 0;
    }
    program.page.present(pixels, width, height, false);
  }, lines === 'columns');
}

// How many device pixels each screen line (column or row) of the lines' frame takes in one
// device line of the picture, its blended pixels counted by their share of white; and the
// device pixels lying inside one screen line that are not that line's own colour.
function lineextents(shown, lines) {
  const across = lines === 'columns';
  const devices = across ? shown.width : shown.height;
  const screens = across ? shown.screenwidth : shown.screenheight;
  const middle = across ? Math.floor(shown.height / 2) : Math.floor(shown.width / 2);
  const extents = new Array(screens).fill(0);
  let impure = 0;
  for (let p = 0; p < devices; p++) {
    const at = across ? middle * shown.width + p : p * shown.width + middle;
    const white = shown.rgb[3 * at] / 255;
    const first = Math.floor(p * screens / devices);
    const last = Math.floor(((p + 1) * screens - 1) / devices);
    if (first === last) {
      extents[first]++;
      impure += white === (first % 2 === 0 ? 1 : 0) ? 0 : 1;
    } else {
      const lit = first % 2 === 0 ? first : last;
      extents[lit] += white;
      extents[lit === first ? last : first] += 1 - white;
    }
  }
  return {extents, impure, ideal: devices / screens};
}

// The sharp picture of a frame of colour numbers at a device size, worked out here from its
// definition: each device pixel the average of the screen pixels under it, each weighed by
// the part of the device pixel it covers, rounded to the nearest.
function sharpexpected(frame, palette, width, height) {
  const shares = (devices, screens) => Array.from({length: devices}, (_, p) => {
    const start = p * screens, end = start + screens;  // in 1/devices of a screen pixel
    const first = Math.floor(start / devices);
    const split = Math.min((first + 1) * devices, end);
    return [[first, split - start], [Math.min(first + 1, screens - 1), end - split]];
  });
  const across = shares(width, frame.width), down = shares(height, frame.height);
  const total = frame.width * frame.height;
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 3; c++) {
        let sum = 0;
        for (const [row, rowshare] of down[y]) {
          for (const [column, share] of across[x]) {
            sum += rowshare * share * palette[3 * (frame.pixels[row * frame.width + column] & 15) + c];
          }
        }
        rgb[(y * width + x) * 3 + c] = Math.floor((2 * sum + total) / (2 * total));
      }
    }
  }
  return rgb;
}

// Every device pixel the colour of one of the screen pixels under it, unblended: at a whole
// scale the one whose block it is in, between whole scales (nearest-neighbour) one of the two
// each way that the device pixel straddles, as the browser's own rounding picks it.
function assertcopied(shown, frame, what) {
  const under = (p, devices, screens) => [Math.floor(p * screens / devices),
                                          Math.floor(((p + 1) * screens - 1) / devices)];
  let differing = 0, first = -1;
  for (let y = 0; y < shown.height; y++) {
    const rows = under(y, shown.height, frame.height);
    for (let x = 0; x < shown.width; x++) {
      const columns = under(x, shown.width, frame.width);
      const at = 3 * (y * shown.width + x);
      const copied = rows.some((row) => columns.some((column) => {
        const colour = 3 * (frame.pixels[row * frame.width + column] & 15);
        return [0, 1, 2].every((c) => shown.rgb[at + c] === shown.palette[colour + c]);
      }));
      if (!copied) {
        differing++;
        first = first < 0 ? y * shown.width + x : first;
      }
    }
  }
  assert.equal(differing, 0, `${what}: ${differing} device pixels are no screen pixel's under them, ` +
               `the first at (${first % shown.width}, ${Math.floor(first / shown.width)})`);
}

function assertsamepicture(shown, expected, what) {
  let differing = 0, first = -1;
  for (let k = 0; k < expected.length; k++) {
    if (shown.rgb[k] !== expected[k]) {
      differing++;
      first = first < 0 ? Math.floor(k / 3) : first;
    }
  }
  assert.equal(differing, 0, `${what}: ${differing} colour bytes differ, the first at device pixel ` +
               `(${first % shown.width}, ${Math.floor(first / shown.width)})`);
}

// Between whole scales the picture is sharp: one-pixel lines measure the same width
// everywhere (every screen pixel's share of the device pixels the same within a tenth of a
// device pixel, where nearest-neighbour gives some one device pixel and others two), a
// device pixel inside one screen pixel has that pixel's colour, and the program's frame is
// shown as its sharp picture, device pixel for device pixel. At a whole scale every device
// pixel is its screen pixel's colour. ?scaling=nearest keeps every device pixel the colour
// of the screen pixel under its centre.
test('the picture between whole scales is sharp, even to a tenth of a device pixel; whole scales and ?scaling=nearest copy pixels', async () => {
  const native = harness.nativeframes(viewer, 'vga', 'Space Alt-F5 Right PgUp Esc');
  const nativeega = harness.nativeframes(viewer, 'ega', 'Space Alt-F5 Right PgUp Esc');
  const cases = [
    {what: 'desktop 1280 x 800', viewport: {width: 1280, height: 800}, picture: 'sharp'},
    {what: 'phone upright', viewport: phone, picture: 'sharp'},
    {what: 'desktop 1280 x 800, nearest', query: '&scaling=nearest', viewport: {width: 1280, height: 800},
     picture: 'nearest'},
    {what: 'phone upright, nearest', query: '&scaling=NEAREST', viewport: phone, picture: 'nearest'},
    {what: 'large desktop, EGA, 3 x 4', adapter: 'ega', viewport: {width: 2000, height: 1700},
     picture: 'whole'},
    {what: 'desktop 1000 x 600 at 2', viewport: {width: 1000, height: 600, deviceScaleFactor: 2},
     picture: 'whole'},
    // Worked out again and painted again when the room changes: a fractional scale to
    // another, and to a whole scale and back.
    {what: '1280 x 800 resized to 1366 x 768', viewport: {width: 1280, height: 800},
     resized: [{width: 1366, height: 768}], picture: 'sharp'},
    {what: '1280 x 800 resized to 1000 x 600 at 2', viewport: {width: 1280, height: 800},
     resized: [{width: 1000, height: 600, deviceScaleFactor: 2}], picture: 'whole'},
    {what: 'phone, to 1000 x 600 at 2 and back', viewport: phone,
     resized: [{...phone, width: 1000, height: 600, deviceScaleFactor: 2}, phone], picture: 'sharp'},
  ];
  for (const c of cases) {
    const page = await openpage(`?adapter=${c.adapter || 'vga'}&keys=Space+Alt-F5+Right+PgUp${c.query || ''}`,
                                {viewport: c.viewport});
    await waitframes(page, 4);
    await waitidle(page, 4);
    for (const viewport of c.resized || []) {
      const before = await page.evaluate(() => [window.bezierpage.paints, window.bezierpage.place]);
      await page.setViewport(viewport);
      await page.waitForFunction((paints) => window.bezierpage.paints > paints, {timeout: 10000}, before[0]);
      assert.notDeepEqual(await page.evaluate(() => window.bezierpage.place), before[1],
                          `${c.what}: the place after ${viewport.width} x ${viewport.height}`);
    }
    const frame = (c.adapter === 'ega' ? nativeega : native).frames[3];
    const shown = await shownpicture(page);
    const whole = shown.width % frame.width === 0 && shown.height % frame.height === 0;
    assert.equal(whole, c.picture === 'whole', `${c.what}: a picture of ${shown.width} x ${shown.height}`);
    if (c.picture === 'sharp') {
      assertsamepicture(shown, sharpexpected(frame, shown.palette, shown.width, shown.height),
                        `${c.what}: the program's frame`);
    } else {
      assertcopied(shown, frame, `${c.what}: the program's frame`);
    }
    for (const lines of ['columns', 'rows']) {
      await showlines(page, lines);
      const measured = lineextents(await shownpicture(page), lines);
      const worst = measured.extents.reduce((most, extent) =>
        Math.max(most, Math.abs(extent - measured.ideal)), 0);
      const even = worst <= 0.1;
      assert.equal(even, c.picture !== 'nearest',
                   `${c.what}: the screen's ${lines} are ${measured.ideal.toFixed(3)} device pixels ` +
                   `wide, give or take ${worst.toFixed(3)}`);
      assert.equal(measured.impure, 0, `${c.what}, ${lines}: device pixels inside one screen pixel ` +
                   'of another colour');
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

// The scaling is named in any case, an unknown one said and sharp kept; starting afresh keeps
// it, and a session's link leaves it to the display that opens it.
test('?scaling: named in any case, an unknown one said, kept by "Recomeçar", not in a session\'s link', async () => {
  const viewport = {width: 1280, height: 800};
  const unknown = await openpage('?scaling=smooth&keys=Space', {viewport});
  await waitframes(unknown, 1);
  assert.match(await messagetext(unknown),
               /^Não há escala «smooth»; as escalas são sharp e nearest\. Começando com sharp\.$/);
  assert.ok(await unknown.evaluate(() => window.bezierpage.place.sharp > 0), 'not sharp');
  await unknown.close();
  const page = await openpage('?scaling=Nearest&keys=Space', {viewport});
  await waitframes(page, 1);
  assert.equal(await messagetext(page), '');
  const shown = () => page.evaluate(() => [window.bezierpage.place.sharp,
                                           document.getElementById('picture').width]);
  assert.deepEqual(await shown(), [0, 640]);
  assert.equal(new URL(await page.evaluate(() => {
    document.getElementById('copylink').click();
    return new Promise((resolve) => setTimeout(() => resolve(document.getElementById('sharedlink').href), 100));
  })).searchParams.get('scaling'), null);
  await page.click('#again');
  await page.waitForFunction(() => window.bezierpage.state === 'help');
  assert.equal(await page.evaluate(() => location.search), '?scaling=nearest');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.bezierpage.state === 'graphics' && window.bezierpage.paints > 1);
  assert.deepEqual(await shown(), [0, 640]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// On a phone, upright and on its side, every action is on show without scrolling, at a
// thumb's size.
test('every action button is inside a phone\'s viewport without scrolling, at 44 px', async () => {
  for (const viewport of [phone, phoneside]) {
    const what = `${viewport.width} x ${viewport.height}`;
    const page = await openpage('?keys=Space', {viewport});
    await waitframes(page, 1);
    const shown = await page.evaluate(() => ({
      width: innerWidth, height: innerHeight,
      scrolled: [scrollX, scrollY, document.getElementById('controls').scrollTop],
      buttons: Array.from(document.querySelectorAll('#actions button:not([hidden])'),
                          (button) => ({id: button.id, ...button.getBoundingClientRect().toJSON()})),
    }));
    assert.deepEqual(shown.scrolled, [0, 0, 0], `${what}: scrolled`);
    const ids = shown.buttons.map((button) => button.id);
    for (const id of ['fullscreen', 'copylink', 'savepng', 'record', 'again']) {
      assert.ok(ids.includes(id), `${what}: ${id} is not on show (${ids})`);
    }
    for (const button of shown.buttons) {
      assert.ok(button.left >= 0 && button.top >= 0 && button.right <= shown.width &&
                button.bottom <= shown.height,
                `${what}: ${button.id} at ${button.left},${button.top}-${button.right},${button.bottom}`);
      assert.ok(button.width >= 44 && button.height >= 44,
                `${what}: ${button.id} is ${button.width} x ${button.height}`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test('the full-screen button puts the whole page in full screen and back, and says which', async () => {
  const page = await openpage('?keys=Space');
  await waitframes(page, 1);
  assert.equal(await page.$eval('#fullscreen', (button) => button.textContent), 'Tela cheia');
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === document.documentElement,
                             {timeout: 5000});
  await page.waitForFunction(() => document.getElementById('fullscreen').textContent === 'Sair da tela cheia');
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 5000});
  await page.waitForFunction(() => document.getElementById('fullscreen').textContent === 'Tela cheia');
  await page.close();
});

// Tab and Shift-Tab move the focus through the page's controls, as everywhere; they draw
// nothing, and the focused control is outlined.
test('Tab moves the focus to every control, visibly, and draws nothing', async () => {
  const page = await openpage('?keys=Space');
  await waitframes(page, 1);
  await page.waitForFunction(() => window.bezierpage.waiting !== null);
  const reached = new Set();
  for (let k = 0; k < 60 && reached.size < 5; k++) {
    await page.keyboard.press('Tab');
    const focus = await page.evaluate(() => {
      const element = document.activeElement;
      const style = getComputedStyle(element);
      return {id: element.id, tag: element.tagName, outline: style.outlineStyle,
              width: parseFloat(style.outlineWidth)};
    });
    assert.notEqual(focus.tag, 'BODY', 'the focus left the page');
    if (focus.tag === 'BUTTON') {
      assert.ok(focus.outline !== 'none' && focus.width >= 2, `no focus outline on ${focus.id}`);
    }
    if (['fullscreen', 'copylink', 'savepng', 'record', 'again'].includes(focus.id)) {
      reached.add(focus.id);
    }
  }
  assert.deepEqual([...reached].sort(), ['again', 'copylink', 'fullscreen', 'record', 'savepng']);
  await press(page, 'Shift+Tab');
  assert.equal(await frames(page), 1, 'Tab or Shift-Tab drew a frame');
  // Enter on a focused button presses the button, not the program's Enter.
  await page.focus('button[data-key="F3"]');
  await page.keyboard.press('Enter');
  await waitframes(page, 2);
  const native = harness.nativeframes(viewer, 'vga', 'Space F3', {last: true});
  assertsameframe(await canvasframe(page), native.frames[0], 'after Enter on the F3 button');
  await page.close();
});

// A long link is replayed in slices, the browser painting and answering between them; so are
// keys typed faster than they are drawn. The frames stay the native ones.
function longscript(count) {
  const words = ['Up', 'Left', 'PgUp', 'Right', 'Alt-F5', 'Down', 'F1', 'Ctrl-F3', 'PgDn', 'F3',
                 'Alt-F2', 'F2', 'Right', 'Ctrl-F5', 'F4', 'Left', 'Alt-F9'];
  return Array.from({length: count}, (_, k) => words[(k * 7 + (k >> 3)) % words.length]);
}

// The link is close to the longest a page opens (8,000 characters, written as the page
// writes its own); "Copiar link" then gives it back, and refuses once a few more keys make
// the session's link too long for a web server.
// The longest task on the way is bench/web_page.js's figure.
test('a 1,000-key link reaches the native last frame, shown as it goes', async (t) => {
  const words = ['Ctrl-F3', 'Alt-F5', 'PgUp', 'Shift-F3', 'Backspace', 'Ctrl-F7', 'Alt-F2',
                 'Shift-F10', 'Ctrl-F5', 'Alt-F9', 'PgDn', 'Shift-F10', 'Left', 'Backspace', 'Up',
                 'Ctrl-F1', 'Shift-F5'];
  const keys = ['Space', ...Array.from({length: 999}, (_, k) => words[(k * 7 + (k >> 3)) % words.length])];
  const query = '?' + new URLSearchParams({adapter: 'vga', keys: keys.join(' ')}).toString();
  assert.ok((site.origin + '/' + query).length <= 8000 && query.length > 7500, `a link of ${query.length}`);
  const nativerun = harness.nativeframesbeside(viewer, 'vga', keys.join(' '), {last: true});
  const started = Date.now();
  const page = await openpage(query, {before: watchlongtasks});
  await page.waitForFunction(() => !document.getElementById('progress').hidden &&
                             document.getElementById('progressbar').value > 0);
  assert.match(await page.$eval('#progress', (p) => p.textContent), /Reproduzindo o link: \d+ de 1000 teclas/);
  await page.waitForFunction(() => window.bezierpage.frames === 1000 && window.bezierpage.waiting !== null,
                             {timeout: 60000});
  const seconds = (Date.now() - started) / 1000;
  assert.equal(await page.$eval('#progress', (p) => p.hidden), true, 'the progress stays on show');
  const native = await nativerun;
  assertsameframe(await canvasframe(page), native.frames[0], 'the last frame');
  const tasks = await page.evaluate(() => window.longtasks);
  const paints = await page.evaluate(() => window.bezierpage.paints);
  t.diagnostic(`replayed in ${seconds.toFixed(1)} s, ${paints} paints; tasks over 50 ms: ` +
               `${tasks.length} (longest ${Math.max(0, ...tasks)} ms)`);
  assert.ok(paints >= 10, `only ${paints} paints: the replay was not shown as it went`);
  await page.click('#copylink');
  await page.waitForFunction(() => !document.getElementById('sharedlink').hidden);
  assert.equal(await page.$eval('#sharedlink', (a) => a.search), query, 'the session\'s link');
  for (let k = 0; k < 60; k++) {
    await press(page, 'Shift+F10');
  }
  await waitframes(page, 1060);
  await page.click('#copylink');
  await page.waitForFunction(() => document.getElementById('sharedlink').hidden);
  assert.match(await messagetext(page), /A sessão é longa demais para um link: \d+ caracteres, e um servidor aceita até 8000/);
  await page.close();
});

// A burst of keys in one task (a key held down on a slow machine, keys sent by another
// program) is drawn in slices too; the longest task is bench/web_page.js's figure.
test('a burst of 200 keys ends on the native frame', async (t) => {
  const keys = longscript(200);
  const native = harness.nativeframes(viewer, 'vga', ['Space', ...keys].join(' '), {last: true});
  const page = await openpage('?keys=Space', {before: watchlongtasks});
  await waitframes(page, 1);
  await page.waitForFunction(() => window.bezierpage.waiting !== null);
  await page.evaluate((words) => {
    const codes = {Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
                   PgUp: 'PageUp', PgDn: 'PageDown'};
    for (const word of words) {
      const [, modifier, key] = /^(Alt-|Ctrl-)?(.*)$/.exec(word);
      document.body.dispatchEvent(new KeyboardEvent('keydown', {
        key: codes[key] || key, code: codes[key] || key, altKey: modifier === 'Alt-',
        ctrlKey: modifier === 'Ctrl-', bubbles: true, cancelable: true}));
    }
  }, keys);
  await page.waitForFunction(() => window.bezierpage.frames === 201 && window.bezierpage.waiting !== null,
                             {timeout: 60000});
  assertsameframe(await canvasframe(page), native.frames[0], 'the last frame');
  const tasks = await page.evaluate(() => window.longtasks);
  t.diagnostic(`tasks over 50 ms: ${tasks.length} (longest ${Math.max(0, ...tasks)} ms)`);
  await page.close();
});

// Without the program the page says so, rather than staying black with dead buttons.
test('a program that cannot be fetched is said on the page', async () => {
  for (const missing of ['bezierview.wasm', 'bezierview.js']) {
    const context = await browser.createBrowserContext();
    const page = await openpage('', {
      context,
      before: async (p) => {
        await p.setRequestInterception(true);
        p.on('request', (request) => (request.url().endsWith('/' + missing)
          ? request.respond({status: 404, body: ''}) : request.continue()));
      },
      until: () => window.bezierpage && window.bezierpage.state === 'failed',
    });
    assert.match(await page.$eval('#text', (text) => text.textContent), /Não foi possível carregar o programa/, missing);
    assert.match(await messagetext(page), /Falha ao carregar/, missing);
    assert.equal(await page.$eval('#copylink', (button) => button.disabled), true);
    assert.equal(await page.$eval('#record', (button) => button.disabled), true);
    await page.close();
    await context.close();
  }
  const html = fs.readFileSync(path.join(webbuild, 'index.html'), 'utf8');
  assert.match(html, /<noscript>[^]*JavaScript[^]*<\/noscript>/);
});

// After one visit the service worker has the whole site: with the server gone, the page
// loads, draws the start frame and replays a link.
test('offline: after one visit the page reloads and runs with the server gone', async () => {
  const own = await harness.servesite(webbuild);
  const context = await browser.createBrowserContext();
  try {
    const page = await openpage('', {context, origin: own.origin});
    await page.evaluate(async () => { await navigator.serviceWorker.ready; });
    await own.stop();
    await page.reload({waitUntil: 'load'});
    await page.waitForFunction(() => window.bezierpage && window.bezierpage.state === 'help');
    await page.keyboard.press('Space');
    await waitframes(page, 1);
    const native = harness.nativeframes(viewer, 'vga', 'Space PgUp Esc');
    assertsameframe(await canvasframe(page), native.frames[0], 'the start frame offline');
    await page.goto(own.origin + '/?keys=Space%20PgUp', {waitUntil: 'load'});
    await waitframes(page, 2);
    assertsameframe(await canvasframe(page), native.frames[1], 'a link offline');
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await own.stop().catch(() => {});
    await context.close();
  }
});

// "Gravar" holds the GIF in the page's memory, within a bound that it tells when it starts:
// a session that would pass it ends the recording by itself, saved whole and within the
// bound, and says so. The bound here lets about ten frames in.
test('"Gravar" saves the GIF by itself before it passes its bound', async () => {
  const page = await openpage('?keys=Space');
  await waitidle(page, 1);
  const largest = 640 * 480 * 2 + 1024;
  const bound = 2 * largest + 60000;
  await page.evaluate((n) => { window.bezierpage.mostgifbytes = n; }, bound);
  await page.click('#record');
  assert.match(await messagetext(page), /O GIF vai até 1 MB: chegando lá, é salvo/);
  for (let k = 0; k < 40; k++) {
    await page.evaluate(() => window.bezierpage.type('Alt-F5'));
    await waitidle(page, k + 2);
  }
  await page.waitForFunction(() => window.bezierpage.lastgif !== undefined);
  const said = await messagetext(page);
  const saved = said.match(/O GIF chegou ao limite de 1 MB: GIF salvo com (\d+) quadros/);
  assert.ok(saved, said);
  assert.ok(Number(saved[1]) > 1 && Number(saved[1]) < 40, said);
  assert.ok(await page.evaluate(() => window.bezierpage.lastgif.size) <= bound);
  assert.equal(await page.$eval('#record', (b) => b.textContent), 'Gravar');
  assert.equal(await page.evaluate(() => window.bezierpage.recording), null);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A bad word of a link and an unknown adapter are shown in the message as the characters they
// are, but for control characters, which stay escaped.
test('messages show a link\'s characters, control characters escaped', async () => {
  const cases = [
    {query: '?adapter=%F0%9D%90%80%C3%A7', said: /Não há adaptador «\u{1d400}ç»/u},
    {query: '?keys=Space%20%C3%A7%E2%80%AEx', said: /O link traz «ç\\xe2\\x80\\xaex», que não é uma tecla/},
  ];
  for (const c of cases) {
    const page = await openpage(c.query);
    assert.match(await messagetext(page), c.said, c.query);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

// A copy of the built site's own files (not the build's folders) in a folder of its own.
function copysite(folder) {
  fs.mkdirSync(folder, {recursive: true});
  for (const entry of fs.readdirSync(webbuild, {withFileTypes: true})) {
    if (entry.isFile() || entry.name === 'icons') {
      fs.cpSync(path.join(webbuild, entry.name), path.join(folder, entry.name), {recursive: true});
    }
  }
}

// A WebAssembly module whose imports come from the module named to instead of from: the
// import section's module names, each a length and its bytes, made over in place.
function renameimports(wasm, from, to) {
  assert.equal(from.length, to.length);
  let at = 8;
  const leb = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const byte = wasm[at++];
      value += (byte & 0x7f) * 2 ** shift;
      if (byte < 0x80) return value;
    }
  };
  const limits = () => { const flags = wasm[at++]; leb(); if (flags & 1) leb(); };
  let renamed = 0;
  while (at < wasm.length) {
    const id = wasm[at++];
    const size = leb();
    const end = at + size;
    if (id === 2) {
      for (let count = leb(); count > 0; count--) {
        const length = leb();
        if (wasm.toString('latin1', at, at + length) === from) {
          wasm.write(to, at, 'latin1');
          renamed++;
        }
        at += length;
        at += leb();  // the field's name
        const kind = wasm[at++];
        if (kind === 0) leb();
        else if (kind === 1) { at++; limits(); }
        else if (kind === 2) limits();
        else at += 2;
      }
    }
    at = end;
  }
  assert.ok(renamed > 0, `no import from "${from}"`);
  return wasm;
}

// Two builds of one site whose programs cannot run each other's WebAssembly (the second's
// imports come under another name): tab A runs the first; the second is deployed and a new
// tab installs its worker, which takes over tab A too. Tab A's program, started again, must
// still be the first build's whole, and the new tab, loaded again, the second's.
test('offline: two builds under one service worker each run their own files', async () => {
  const live = fs.mkdtempSync(path.join(os.tmpdir(), 'bezier-builds-'));
  const own = await harness.servesite(live);
  const context = await browser.createBrowserContext();
  try {
    copysite(live);
    const native = harness.nativeframes(viewer, 'vga', 'Space Esc');
    const first = await openpage('', {context, origin: own.origin});
    await first.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await first.evaluate(() => { window.firstworker = navigator.serviceWorker.controller; });
    const script = fs.readFileSync(path.join(live, 'bezierview.js'), 'utf8');
    assert.ok(script.includes('var info={"a":asmLibraryArg}'), 'the script\'s imports are not where they were');
    fs.writeFileSync(path.join(live, 'bezierview.js'),
                     script.replace('var info={"a":asmLibraryArg}', 'var info={"z":asmLibraryArg}'));
    fs.writeFileSync(path.join(live, 'bezierview.wasm'),
                     renameimports(fs.readFileSync(path.join(live, 'bezierview.wasm')), 'a', 'z'));
    const worker = fs.readFileSync(path.join(live, 'sw.js'), 'utf8');
    fs.writeFileSync(path.join(live, 'sw.js'), worker.replace(/bezierview-[0-9a-f]{16}/, 'bezierview-0000000000000002'));
    const second = await openpage('', {context, origin: own.origin});
    await first.waitForFunction(() => navigator.serviceWorker.controller !== window.firstworker,
                                {polling: 100});
    await second.reload({waitUntil: 'load'});
    await first.bringToFront();
    await first.click('#again');
    for (const [page, what] of [[second, 'the second build'], [first, 'the first build again']]) {
      await page.bringToFront();
      await page.waitForFunction(() => window.bezierpage && window.bezierpage.state !== 'loading');
      assert.equal(await page.evaluate(() => window.bezierpage.state), 'help', what);
      const frames = await page.evaluate(() => window.bezierpage.frames);
      await page.keyboard.press('Space');
      await waitframes(page, frames + 1);
      assertsameframe(await canvasframe(page), native.frames[0], what);
      assert.deepEqual(page.errors, [], what);
    }
    await first.close();
    await second.close();
  } finally {
    await own.stop();
    await context.close();
    fs.rmSync(live, {recursive: true, force: true});
  }
});

// axe-core's rules on the help screen, the picture and the report, on a desktop and a phone;
// every file the page asks for is there (the icons too); the manifest names real icons.
test('no accessibility violation; every file found; an installable manifest', async () => {
  const axe = require.resolve('axe-core/axe.min.js');
  const check = async (page, what) => {
    await page.addScriptTag({path: axe});
    const violations = await page.evaluate(async () => (await window.axe.run()).violations.map(
      (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepEqual(violations, [], what);
  };
  for (const viewport of [{width: 1280, height: 800}, phone]) {
    const failures = [];
    const page = await openpage('', {
      viewport,
      before: (p) => p.on('response', (response) => response.status() >= 400 &&
                          failures.push(`${response.status()} ${response.url()}`)),
    });
    await page.waitForFunction(() => document.getElementById('text').textContent.includes('continuar'));
    await check(page, 'the help screen');
    await page.keyboard.press('Space');
    await waitframes(page, 1);
    await check(page, 'the picture');
    assert.match(await page.$eval('#picture', (canvas) => canvas.getAttribute('aria-label')), /superfície/);
    await press(page, 'Escape');
    await page.waitForFunction(() => window.bezierpage.state === 'ended');
    await check(page, 'the report');
    assert.deepEqual(failures, []);
    await page.close();
  }
  const manifest = JSON.parse(fs.readFileSync(path.join(webbuild, 'manifest.webmanifest'), 'utf8'));
  assert.ok(manifest.icons.some((icon) => parseInt(icon.sizes, 10) >= 144), 'no icon large enough');
  for (const icon of manifest.icons) {
    const header = harness.pngchunks(fs.readFileSync(path.join(webbuild, icon.src)))[0].data;
    assert.equal(`${header.readUInt32BE(0)}x${header.readUInt32BE(4)}`, icon.sizes, icon.src);
  }
  const page = await openpage('');
  const session = await page.createCDPSession();
  const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  await page.close();
});
