// The page around the viewer compiled to WebAssembly. The program draws through its canvas
// backend, which calls page.open, page.present and page.close, and waits on
// page.keyarrives(); the page turns browser keys and its buttons into key-script words and
// hands them to the program (canvastype), which knows the PC key codes.
'use strict';

const textlines = 25;

const page = {
  program: null,        // the running instance of the program
  state: 'loading',     // help, graphics, report, ended
  colours: null,        // Uint32 RGBA of the 16 colours, as ImageData wants them
  palette: null,        // the 16 colours as red, green and blue bytes
  width: 640,
  height: 480,
  frame: null,          // the colour numbers of the frame last shown
  frames: 0,            // frames shown since the page was loaded
  consolebytes: [],     // the text screen as written (UTF-8)
  keytime: -1,          // performance.now() when the key awaited by the next frame came
  lastlatency: -1,      // milliseconds from a key to its frame being on the canvas
  firstframeat: -1,     // performance.now() of the first frame
  waiting: null,        // resolves the program's wait for a key
  adapter: 'vga',
  linkkeys: '',
  exitstatus: null,
};

const canvas = document.getElementById('picture');
const context = canvas.getContext('2d', {alpha: false});
const text = document.getElementById('text');
const screen = document.getElementById('screen');
const message = document.getElementById('message');
const again = document.getElementById('again');

// The program's side.

page.open = function (width, height) {
  page.width = width;
  page.height = height;
  canvas.width = width;
  canvas.height = height;
  page.image = context.createImageData(width, height);
  page.pixels = new Uint32Array(page.image.data.buffer);
  page.frame = new Uint8Array(width * height);
  page.state = 'graphics';
  page.consolebytes = [];
  showtext();
  text.hidden = true;
  canvas.hidden = false;
  placepicture();
  canvas.focus();
};

page.present = function (pixels) {
  page.frame.set(pixels);
  const out = page.pixels;
  const colours = page.colours;
  for (let k = 0; k < pixels.length; k++) {
    out[k] = colours[pixels[k] & 15];
  }
  context.putImageData(page.image, 0, 0);
  page.frames++;
  const now = performance.now();
  if (page.firstframeat < 0) {
    page.firstframeat = now;
  }
  if (page.keytime >= 0) {
    page.lastlatency = now - page.keytime;
    page.keytime = -1;
  }
};

// Back to the text screen, empty, as the PC's text mode after graphics.
page.close = function () {
  page.state = 'report';
  page.consolebytes = [];
  showtext();
  canvas.hidden = true;
  text.hidden = false;
};

page.keyarrives = function () {
  return new Promise((resolve) => { page.waiting = resolve; });
};

function consolebyte(byte) {
  if (byte === null) {
    return;
  }
  page.consolebytes.push(byte);
  if (!page.textpending) {
    page.textpending = true;
    queueMicrotask(showtext);
  }
}

const decoder = new TextDecoder('utf-8');

// The last 25 lines of what the program wrote, as a PC's text screen scrolls.
function showtext() {
  page.textpending = false;
  const written = decoder.decode(new Uint8Array(page.consolebytes));
  text.textContent = written.split('\n').slice(-textlines).join('\n');
}

// Keys.

// Calls the program with a text. Not through ccall: while main waits for a key, ccall would
// take the call for main's own end.
function withstring(program, string, call) {
  const size = program.lengthBytesUTF8(string) + 1;
  const text = program._malloc(size);
  program.stringToUTF8(string, text, size);
  try {
    return call(text);
  } finally {
    program._free(text);
  }
}

// Sends key-script words to the program; false when one is not a key.
function type(words) {
  if (!page.program || page.state === 'ended' || page.state === 'loading') {
    return false;
  }
  const typed = withstring(page.program, words, page.program._canvastype);
  if (!typed) {
    return false;
  }
  page.keytime = performance.now();
  if (page.waiting) {
    const resolve = page.waiting;
    page.waiting = null;
    resolve();
  }
  return true;
}

// The browser's key names for the keys that have key-script words of their own.
const namedcodes = {
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
  PageUp: 'PgUp', PageDown: 'PgDn', Home: 'Home', End: 'End', Insert: 'Ins', Delete: 'Del',
  Escape: 'Esc', Enter: 'Enter', NumpadEnter: 'Enter', Tab: 'Tab', Backspace: 'Backspace',
  Space: 'Space',
};

// The key-script word of a key press, or null for a key the program is not given. Alt
// before Ctrl before Shift, as the PC keyboard gives a function key one code only.
function keyword(event) {
  const fn = /^F([1-9]|10)$/.exec(event.code);
  if (fn) {
    const modifier = event.altKey ? 'Alt-' : event.ctrlKey ? 'Ctrl-' : event.shiftKey ? 'Shift-' : '';
    return modifier + 'F' + fn[1];
  }
  if (event.ctrlKey || event.altKey || event.metaKey) {
    return null;
  }
  // By the key's place, or by what it does: the keypad with Num Lock off gives the arrows.
  if (namedcodes[event.code] || namedcodes[event.key]) {
    return namedcodes[event.code] || namedcodes[event.key];
  }
  if (event.key.length === 1 && event.key > ' ' && event.key <= '~') {
    return event.key;
  }
  return null;
}

document.addEventListener('keydown', (event) => {
  if (page.state !== 'help' && page.state !== 'graphics') {
    return;
  }
  if (event.target instanceof HTMLButtonElement && (event.code === 'Enter' || event.code === 'Space')) {
    return;
  }
  const word = keyword(event);
  if (word !== null && type(word)) {
    event.preventDefault();
  }
});

// A tap on the help screen is a key.
text.addEventListener('click', () => {
  if (page.state === 'help') {
    type('Space');
  }
});

// The on-screen keys, each with the plain character that has the same code.
const keybuttons = [
  ['F1', 'F1'], ['F2', 'F2'], ['F3', 'F3'], ['F4', 'F4'],
  ['Left', '\u2190'], ['Up', '\u2191'], ['Down', '\u2193'], ['Right', '\u2192'],
  ['PgUp', 'PgUp'], ['PgDn', 'PgDn'], ['Esc', 'Esc'],
];

// The plain character whose code is the key's (second) code, or '' when none is printable.
function plaincharacter(word) {
  const code = withstring(page.program, word, page.program._canvaskeycode);
  const second = code >= 256 ? code - 256 : -1;
  return second > 32 && second < 127 ? String.fromCharCode(second) : '';
}

function keybutton(word, label, title) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = label;
  button.dataset.key = word;
  button.title = title || word;
  button.addEventListener('click', () => type(word));
  return button;
}

function plainlabel(word) {
  const plain = plaincharacter(word);
  const span = document.createElement('span');
  span.className = 'plain';
  span.textContent = plain ? plain : '';
  return span;
}

function makebuttons() {
  const keys = document.getElementById('keys');
  for (const [word, label] of keybuttons) {
    keys.append(keybutton(word, label), plainlabel(word));
  }
  const points = document.getElementById('points');
  for (let n = 1; n <= 9; n++) {
    const group = document.createElement('span');
    group.className = 'point';
    group.append('P' + n, keybutton('Alt-F' + n, '\u25b2', 'Alt-F' + n + ': sobe o ponto ' + n),
                 plainlabel('Alt-F' + n),
                 keybutton('Ctrl-F' + n, '\u25bc', 'Ctrl-F' + n + ': desce o ponto ' + n),
                 plainlabel('Ctrl-F' + n));
    points.append(group);
  }
}

// Layout: a whole number of page pixels per screen pixel across; the EGA screens are
// stretched to 4:3 as on the PC's monitor, with whole rows where a whole factor comes close.
function fourthirdsheight(width) {
  return Math.floor(width * 3 / 4);
}

function placepicture() {
  const areawidth = Math.floor(screen.clientWidth * devicePixelRatio);
  const areaheight = Math.floor(screen.clientHeight * devicePixelRatio);
  const factor = Math.min(Math.floor(areawidth / page.width),
                          Math.floor(areaheight / fourthirdsheight(page.width)));
  let width, height;
  if (factor >= 1) {
    width = factor * page.width;
    const ideal = fourthirdsheight(width);
    const rows = Math.round(ideal / page.height) * page.height;
    height = rows >= page.height && rows <= areaheight && Math.abs(rows - ideal) * 20 <= ideal
      ? rows : ideal;
  } else {
    width = Math.max(1, Math.min(areawidth, Math.floor(areaheight * 4 / 3)));
    height = Math.max(1, fourthirdsheight(width));
  }
  canvas.style.width = width / devicePixelRatio + 'px';
  canvas.style.height = height / devicePixelRatio + 'px';
}

new ResizeObserver(placepicture).observe(screen);

// Full screen, with the keyboard locked where the browser can, so that the function keys and
// their Ctrl and Alt forms reach the program rather than the browser or the desktop.
document.getElementById('fullscreen').addEventListener('click', async () => {
  if (document.fullscreenElement) {
    await document.exitFullscreen();
    return;
  }
  // The whole page, so that the buttons stay at hand on a touch screen.
  await document.documentElement.requestFullscreen();
  if (navigator.keyboard && navigator.keyboard.lock) {
    navigator.keyboard.lock().catch(() => {});
  }
});

// The shared state: the adapter and every key read so far.
function sessionlink() {
  const keys = page.program ? page.program.UTF8ToString(page.program._canvassession()) : '';
  const url = new URL(location.href);
  url.search = '';
  url.searchParams.set('adapter', page.adapter);
  url.searchParams.set('keys', keys);
  return url.href;
}

document.getElementById('copylink').addEventListener('click', async () => {
  const link = sessionlink();
  message.value = link;
  try {
    await navigator.clipboard.writeText(link);
  } catch (error) {
    // Without the clipboard (a page not from a secure origin) the link stays on show to copy.
  }
});

// A 16-colour PNG as the desktop window's PrintScreen writes it: 4-bit palette indices in
// the VGA colours, the EGA screens marked with their 4:3 pixel aspect.
const crctable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) {
    c = crctable[(c ^ byte) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let k = 0; k < 4; k++) {
    out[4 + k] = type.charCodeAt(k);
  }
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

function aspectunits(width, height) {
  if (width !== 640 || (height !== 350 && height !== 200)) {
    return null;
  }
  let perx = 3 * width, pery = 4 * height;
  let a = perx, b = pery;
  while (b !== 0) {
    [a, b] = [b, a % b];
  }
  return [perx / a, pery / a];
}

async function pngfile(pixels, width, height) {
  const header = new Uint8Array(13);
  const headerview = new DataView(header.buffer);
  headerview.setUint32(0, width);
  headerview.setUint32(4, height);
  header.set([4, 3, 0, 0, 0], 8);
  const rowbytes = 1 + Math.ceil(width / 2);
  const raw = new Uint8Array(rowbytes * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      raw[y * rowbytes + 1 + (x >> 1)] |= (pixels[y * width + x] & 15) << (x & 1 ? 0 : 4);
    }
  }
  const compressed = new Uint8Array(await new Response(
    new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate'))).arrayBuffer());
  const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                 chunk('PLTE', page.palette)];
  const aspect = aspectunits(width, height);
  if (aspect) {
    const phys = new Uint8Array(9);
    const physview = new DataView(phys.buffer);
    physview.setUint32(0, aspect[0]);
    physview.setUint32(4, aspect[1]);
    parts.push(chunk('pHYs', phys));
  }
  parts.push(chunk('IDAT', compressed), chunk('IEND', new Uint8Array(0)));
  return new Blob(parts, {type: 'image/png'});
}

document.getElementById('savepng').addEventListener('click', async () => {
  if (!page.frame) {
    message.value = 'Nenhum grafico para salvar ainda.';
    return;
  }
  const blob = await pngfile(page.frame, page.width, page.height);
  page.lastpng = blob;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = 'bezier-' + page.frames + '.png';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});

// Starting the program: the adapter and the keys of a shared link, then the help screen.

function readlink() {
  const parameters = new URLSearchParams(location.search);
  page.adapter = parameters.get('adapter') || 'vga';
  page.linkkeys = parameters.get('keys') || '';
}

async function start() {
  again.hidden = true;
  page.state = 'loading';
  page.frame = null;
  page.consolebytes = [];
  page.exitstatus = null;
  canvas.hidden = true;
  text.hidden = false;
  showtext();
  const program = await createbezierview({
    page: page,
    noInitialRun: true,
    stdout: consolebyte,
    stderr: consolebyte,
  });
  page.program = program;
  const bytes = program.HEAPU8.subarray(program._canvaspalette(), program._canvaspalette() + 48);
  page.palette = new Uint8Array(bytes);
  page.colours = new Uint32Array(16);
  new Uint8Array(page.colours.buffer).set(
    Array.from({length: 64}, (_, k) => (k % 4 === 3 ? 255 : page.palette[(k >> 2) * 3 + k % 4])));
  if (!document.getElementById('keys').hasChildNodes()) {
    makebuttons();
  }
  page.state = 'help';
  if (page.linkkeys && !type(page.linkkeys)) {
    message.value = 'O link traz uma tecla desconhecida: ' + page.linkkeys;
  }
  page.linkkeys = '';
  text.focus();
  const status = await runmain(program, ['bezierview', '--device', 'canvas', '--adapter', page.adapter]);
  page.state = 'ended';
  page.exitstatus = status;
  again.hidden = false;
  showtext();
}

// main with its arguments, awaited through its waits for keys to its end.
function runmain(program, args) {
  const argv = program._malloc(4 * (args.length + 1));
  args.forEach((arg, k) => {
    const size = program.lengthBytesUTF8(arg) + 1;
    const text = program._malloc(size);
    program.stringToUTF8(arg, text, size);
    program.HEAPU32[(argv >> 2) + k] = text;
  });
  program.HEAPU32[(argv >> 2) + args.length] = 0;
  return program.ccall('main', 'number', ['number', 'number'], [args.length, argv], {async: true});
}

again.addEventListener('click', start);

readlink();
start();
window.bezierpage = page;
