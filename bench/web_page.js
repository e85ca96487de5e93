// The web page's speed, measured in headless Chromium against the native headless viewer in
// the same run (a benchmark, not a test: it prints figures and judges nothing).
//   key to frame: from the page's key handler to the frame on the canvas (performance.now()
//                 inside the page), against the native headless program's time per frame;
//                 and again while "Gravar" records every frame into a GIF;
//   load:         from the start of navigation to the first frame, on a local server;
//   size:         the page, its style and scripts, bezierview.js and .wasm, the manifest,
//                 gzip-compressed;
//   long link:    a link of 1,000 keys from the start of navigation to its last frame, and the
//                 longest task on the way (Long Tasks API);
//   burst:        200 keys dispatched in one task (a key held down on a slow machine), the
//                 time to their last frame and the longest task on the way;
//   sharp:        at 1280 x 800 and on a 390 x 844 phone at device scale 3, where the picture
//                 is between whole scales: key to frame with the sharp picture against
//                 ?scaling=nearest, in turns, and the program's sharp picture alone (median
//                 of 30 draws) of the frame on show and of one-pixel stripes, where every
//                 device pixel is blended.
// Usage: node bench/web_page.js [NATIVE_BUILD [WEB_BUILD]]   (after make web and a native build)
'use strict';

const childprocess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const harness = require('../tests/web/harness.js');

const root = path.resolve(__dirname, '..');
const nativebuild = path.resolve(root, process.argv[2] || 'build');
const webbuild = path.resolve(root, process.argv[3] || 'build-web');
const keycount = 400;    // keys of one native run
const pagekeys = 100;    // keys in the page per round
const rounds = 7;        // native and page measured in turns, so that both meet the same load
const loads = 15;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The keys of the measurement: the picture moves right and back, so every frame draws the
// whole surface, as a person's keys do.
function keyat(k) {
  return k % 2 === 0 ? 'ArrowRight' : 'ArrowLeft';
}

function wordat(k) {
  return k % 2 === 0 ? 'Right' : 'Left';
}

// Milliseconds per frame of the native headless viewer: a run of many keys less a run of one,
// so that starting the process does not count.
function nativeframetime() {
  const run = (keys) => {
    const started = process.hrtime.bigint();
    childprocess.execFileSync(path.join(nativebuild, 'bezierview'),
                              ['--device', 'headless', '--keys', keys], {stdio: 'ignore'});
    return Number(process.hrtime.bigint() - started) / 1e6;
  };
  const many = ['Space', ...Array.from({length: keycount}, (_, k) => wordat(k)), 'Esc'].join(' ');
  return (run(many) - run('Space Esc')) / keycount;
}

// The median key-to-frame time of the next keys pressed in an open page.
async function pageframetime(page) {
  const latencies = [];
  for (let k = 0; k < pagekeys; k++) {
    const shown = await page.evaluate(() => window.bezierpage.frames);
    await page.keyboard.press(keyat(k));
    await page.waitForFunction((n) => window.bezierpage.frames > n, {}, shown);
    latencies.push(await page.evaluate(() => window.bezierpage.lastlatency));
  }
  return median(latencies);
}

async function loadtime(browser, origin) {
  const times = [];
  for (let k = 0; k < loads; k++) {
    const page = await browser.newPage();
    await page.goto(origin + '/?keys=Space', {waitUntil: 'load'});
    await page.waitForFunction(() => window.bezierpage.firstframeat >= 0);
    times.push(await page.evaluate(() => window.bezierpage.firstframeat));
    await page.close();
  }
  return median(times);
}

// Every file the page loads: the site's own files, less the service worker's, which comes
// after the first frame.
function transferredsize() {
  const files = fs.readdirSync(webbuild).filter((name) => /\.(html|css|js|wasm|webmanifest)$/.test(name) &&
                                                       name !== 'sw.js');
  let raw = 0, compressed = 0;
  for (const name of files) {
    const data = fs.readFileSync(path.join(webbuild, name));
    raw += data.length;
    compressed += zlib.gzipSync(data, {level: 9}).length;
  }
  return {raw, compressed};
}

// A page that notes its longest task in window.longest.
async function watchedpage(browser) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.longest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        window.longest = Math.max(window.longest, entry.duration);
      }
    }).observe({type: 'longtask', buffered: true});
  });
  return page;
}

async function longlink(browser, origin) {
  const words = ['Up', 'Left', 'PgUp', 'Right', 'Alt-F5', 'Down', 'F1', 'Ctrl-F3', 'PgDn', 'F3'];
  const keys = ['Space', ...Array.from({length: 999}, (_, k) => words[(k * 7) % words.length])];
  const page = await watchedpage(browser);
  await page.goto(origin + '/?keys=' + encodeURIComponent(keys.join(' ')), {waitUntil: 'load'});
  await page.waitForFunction(() => window.bezierpage.frames === 1000 && window.bezierpage.waiting,
                             {timeout: 120000});
  const figures = await page.evaluate(() => ({
    time: window.bezierpage.lastframeat,
    longest: window.longest,
  }));
  await page.close();
  return figures;
}

async function burst(browser, origin) {
  const count = 200;
  const page = await watchedpage(browser);
  await page.goto(origin + '/?keys=Space', {waitUntil: 'load'});
  await page.waitForFunction(() => window.bezierpage.frames === 1 && window.bezierpage.waiting);
  const milliseconds = await page.evaluate((n) => new Promise((resolve) => {
    const started = performance.now();
    for (let k = 0; k < n; k++) {
      const key = k % 2 === 0 ? 'ArrowRight' : 'ArrowLeft';
      document.body.dispatchEvent(new KeyboardEvent('keydown', {key, code: key, bubbles: true,
                                                                cancelable: true}));
    }
    const check = () => (window.bezierpage.frames === n + 1 && window.bezierpage.waiting
                         ? resolve(performance.now() - started) : setTimeout(check, 1));
    check();
  }), count);
  const longest = await page.evaluate(() => window.longest);
  await page.close();
  return {count, milliseconds, longest};
}

// The sharp picture's cost where the picture is between whole scales: key to frame on a
// sharp page and on a nearest page, in turns, and the program's drawing alone.
async function sharpcost(browser, origin, viewport) {
  const open = async (query) => {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.goto(origin + '/?keys=Space' + query, {waitUntil: 'load'});
    await page.waitForFunction(() => window.bezierpage.frames >= 1 && window.bezierpage.waiting);
    return page;
  };
  const sharp = await open(''), nearest = await open('&scaling=nearest');
  const sharps = [], nearests = [];
  for (let r = 0; r < 3; r++) {
    sharps.push(await pageframetime(sharp));
    nearests.push(await pageframetime(nearest));
  }
  const drawing = await sharp.evaluate(() => {
    const {program, place, width, height} = window.bezierpage;
    const draws = () => {
      const times = [];
      for (let k = 0; k < 30; k++) {
        const started = performance.now();
        program._canvassharppicture();
        times.push(performance.now() - started);
      }
      return times.sort((a, b) => a - b)[15];
    };
    const shown = draws();
    const screen = program.HEAPU8.subarray(program._canvassharpscreen(),
                                           program._canvassharpscreen() + width * height);
    screen.forEach((_, k) => { screen[k] = (k % width) % 2 === 0 ? 15 : 0; });
    return {place, shown, stripes: draws()};
  });
  await sharp.close();
  await nearest.close();
  return {sharp: median(sharps), nearest: median(nearests), ...drawing};
}

async function main() {
  const site = await harness.servesite(webbuild);
  const browser = await harness.startbrowser();
  try {
    const page = await browser.newPage();
    await page.goto(site.origin + '/?keys=Space', {waitUntil: 'load'});
    await page.waitForFunction(() => window.bezierpage.frames >= 1 && window.bezierpage.waiting);
    const natives = [], inpages = [], ratios = [], recording = [];
    for (let r = 0; r < rounds; r++) {
      natives.push(nativeframetime());
      inpages.push(await pageframetime(page));
      ratios.push(inpages[r] / natives[r]);
    }
    await page.click('#record');
    for (let r = 0; r < 3; r++) {
      recording.push(await pageframetime(page));
    }
    await page.click('#record');
    await page.close();
    const load = await loadtime(browser, site.origin);
    const size = transferredsize();
    const link = await longlink(browser, site.origin);
    const held = await burst(browser, site.origin);
    const sharps = [];
    for (const viewport of [{width: 1280, height: 800},
                            {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true}]) {
      sharps.push({viewport, ...await sharpcost(browser, site.origin, viewport)});
    }
    console.log(`${rounds} rounds, each ${pagekeys} keys in the page and ${keycount} keys native:`);
    console.log(`key to frame in the page: median ${median(inpages).toFixed(2)} ms`);
    console.log(`native headless frame:    median ${median(natives).toFixed(2)} ms`);
    console.log(`key to frame while recording a GIF: median of 3 rounds ${median(recording).toFixed(2)} ms`);
    console.log(`ratio page / native: median ${median(ratios).toFixed(2)}, rounds ` +
                `${ratios.map((x) => x.toFixed(2)).join(' ')} (target at most 4)`);
    console.log(`page load to first frame (median of ${loads}): ${load.toFixed(0)} ms (target at most 500)`);
    console.log(`page, style, scripts, manifest, .js and .wasm: ${(size.raw / 1024).toFixed(0)} KB, ` +
                `gzip-compressed ${(size.compressed / 1024).toFixed(0)} KB (target at most 400)`);
    console.log(`a link of 1,000 keys: ${(link.time / 1000).toFixed(1)} s from navigation to the ` +
                `last frame, longest task ${link.longest.toFixed(0)} ms (target at most 50)`);
    console.log(`a burst of ${held.count} keys in one task: ${held.milliseconds.toFixed(0)} ms to the ` +
                `last frame, longest task ${held.longest.toFixed(0)} ms (target at most 50)`);
    for (const c of sharps) {
      console.log(`sharp picture, ${c.viewport.width} x ${c.viewport.height} at ` +
                  `${c.viewport.deviceScaleFactor || 1} (${c.place.width} x ${c.place.height} device ` +
                  `pixels from scale ${c.place.sharp}): key to frame ${c.sharp.toFixed(2)} ms, ` +
                  `nearest ${c.nearest.toFixed(2)} ms (median of 3 rounds in turns); the program's ` +
                  `drawing ${c.shown.toFixed(2)} ms, of one-pixel stripes ${c.stripes.toFixed(2)} ms`);
    }
  } finally {
    await browser.close();
    site.server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
