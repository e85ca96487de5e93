// What the browser tests and the benchmark share: a static server for the built site on
// 127.0.0.1 (a free port, stopped by the caller), headless Chromium from Debian started over
// the DevTools protocol with nothing that reaches the network, and the native programs'
// frames and traces for the same keys.
'use strict';

const childprocess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// Serves the files of one folder, nothing above it; resolves to {server, origin, stop}, where
// stop() ends the server and every connection to it, as a network gone would.
function servesite(folder) {
  const root = path.resolve(folder);
  // Request lines up to a megabyte, far more than web servers take, so that the page's own
  // handling of a link that is too long can be seen.
  const server = http.createServer({maxHeaderSize: 1 << 20}, (request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, wanted === '/' ? 'index.html' : wanted);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                               'Cache-Control': 'no-store'});
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const stop = () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      });
      resolve({server, origin: `http://127.0.0.1:${server.address().port}`, stop});
    });
  });
}

async function startbrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bezier-chromium-'));
  const args = ['--headless=new', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run', '--disable-quic', '--disable-gpu',
                '--no-default-browser-check', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
    defaultViewport: {width: 1400, height: 1100}, userDataDir: profile,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true, maxRetries: 5});
  };
  return browser;
}

// The colour numbers of a 4-bit palette PNG, as the native programs write their frames.
function readframepng(file) {
  const data = fs.readFileSync(file);
  let offset = 8, width = 0, height = 0, depth = 0;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      if (depth !== 4 || body[9] !== 3 || body[12] !== 0) {
        throw new Error(`${file}: not a 4-bit palette PNG`);
      }
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rowbytes = Math.ceil(width / 2);
  const pixels = new Uint8Array(width * height);
  let previous = new Uint8Array(rowbytes);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (rowbytes + 1)];
    const row = Uint8Array.from(raw.subarray(y * (rowbytes + 1) + 1, (y + 1) * (rowbytes + 1)));
    unfilter(filter, row, previous);
    for (let x = 0; x < width; x++) {
      pixels[y * width + x] = x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    }
    previous = row;
  }
  return {width, height, pixels};
}

// PNG row filters, step bytes to a pixel (1 for 4-bit pixels).
function unfilter(filter, row, previous, step = 1) {
  for (let k = 0; k < row.length; k++) {
    const left = k >= step ? row[k - step] : 0, up = previous[k];
    const upleft = k >= step ? previous[k - step] : 0;
    let add = 0;
    if (filter === 1) {
      add = left;
    } else if (filter === 2) {
      add = up;
    } else if (filter === 3) {
      add = (left + up) >> 1;
    } else if (filter === 4) {
      const p = left + up - upleft;
      const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upleft);
      add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upleft;
    }
    row[k] = (row[k] + add) & 255;
  }
}

// The red, green and blue bytes of each pixel of an 8-bit RGB or RGBA PNG, as the browser's
// screenshots are: {width, height, rgb}.
function readrgbpng(data) {
  const chunks = pngchunks(data);
  const header = chunks[0].data;
  const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
  const step = {2: 3, 6: 4}[header[9]];
  if (header[8] !== 8 || !step || header[12] !== 0) {
    throw new Error('not an 8-bit RGB or RGBA PNG');
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  const rowbytes = width * step;
  const rgb = new Uint8Array(width * height * 3);
  let previous = new Uint8Array(rowbytes);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (rowbytes + 1)];
    const row = Uint8Array.from(raw.subarray(y * (rowbytes + 1) + 1, (y + 1) * (rowbytes + 1)));
    unfilter(filter, row, previous, step);
    for (let x = 0; x < width; x++) {
      rgb.set(row.subarray(x * step, x * step + 3), (y * width + x) * 3);
    }
    previous = row;
  }
  return {width, height, rgb};
}

// Runs a native program headless with a key script; returns its standard output, and the
// frames (colour numbers) in order; with {last: true} only the last frame, and its file.
function nativeframes(program, adapter, keys, options = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'bezier-frames-'));
  try {
    const output = childprocess.execFileSync(program, ['--device', 'headless', '--adapter', adapter,
                                                       '--keys', keys, '--frames', folder,
                                                       ...(options.arguments || [])],
                                             {stdio: ['ignore', 'pipe', 'inherit']});
    let names = fs.readdirSync(folder).filter((name) => name.endsWith('.png')).sort();
    names = options.last ? names.slice(-1) : names;
    const frames = names.map((name) => readframepng(path.join(folder, name)));
    const files = options.last ? names.map((name) => fs.readFileSync(path.join(folder, name))) : [];
    return {output: output.toString('utf8'), frames, files};
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

// nativeframes in a process of its own, so that the native run goes on beside a page's.
function nativeframesbeside(program, adapter, keys, options = {}) {
  const script = `const harness = require(${JSON.stringify(__filename)});
    const result = harness.nativeframes(...${JSON.stringify([program, adapter, keys, options])});
    process.stdout.write(JSON.stringify({output: result.output,
      frames: result.frames.map((f) => ({width: f.width, height: f.height,
                                         pixels: Buffer.from(f.pixels).toString('base64')})),
      files: result.files.map((f) => f.toString('base64'))}));`;
  return new Promise((resolve, reject) => {
    childprocess.execFile(process.execPath, ['-e', script], {maxBuffer: 1 << 28}, (error, stdout) => {
      if (error) {
        reject(error);
        return;
      }
      const result = JSON.parse(stdout);
      resolve({output: result.output,
               frames: result.frames.map((f) => ({width: f.width, height: f.height,
                                                  pixels: new Uint8Array(Buffer.from(f.pixels, 'base64'))})),
               files: result.files.map((f) => Buffer.from(f, 'base64'))});
    });
  });
}

// The chunks of a PNG file, in order: [{type, data}].
function pngchunks(bytes) {
  const chunks = [];
  for (let offset = 8; offset + 8 <= bytes.length;) {
    const length = bytes.readUInt32BE(offset);
    chunks.push({type: bytes.toString('latin1', offset + 4, offset + 8),
                 data: bytes.subarray(offset + 8, offset + 8 + length)});
    offset += 12 + length;
  }
  return chunks;
}

module.exports = {servesite, startbrowser, readframepng, readrgbpng, nativeframes,
                  nativeframesbeside, pngchunks};
