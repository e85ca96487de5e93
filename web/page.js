// The page around the viewer compiled to WebAssembly. The program draws through its canvas
// backend, which calls the page's port (open, present, close) and waits on it for keys
// (keyarrives) and, while it replays many keys, for the browser's turn (yieldtobrowser).
// Every input (the keyboard, the on-screen keys, a shared link) becomes key-script words
// given to page.type, the one way into the program's queue of keys; the pointer on the
// picture goes through page.point to the program's pointer translator, whose keys join the
// same queue. So a session is always a key sequence: the frames are the native program's
// frames of the same keys.
import {attachkeyboard} from './keyboard.js';
import {attachpointer} from './pointer.js';
import {makebuttons} from './buttons.js';
import {endframe, endrecording, mostgifbytes, recordframe, startrecording} from './gifrecording.js';
import {followroom, placepicture} from './layout.js';
import {droplink, mostlinklength, netfile, readlink, sessionlink} from './link.js';
import {pngfile} from './pngfile.js';
import {adapternamed, adapternames, choosescaling, excerpt, givenet, loadprogram, palette,
        pixelaspect, runmain, scalingnames, sharppicture, typewords, waitingkeys} from './program.js';

const textlines = 25;

const page = {
  program: null,        // the running instance of the program
  run: 0,               // which start of the program is the current one
  state: 'loading',     // loading, help, graphics, report, ended, failed
  colours: null,        // Uint32 RGBA of the 16 colours, as ImageData wants them
  palette: null,        // the 16 colours as red, green and blue bytes
  width: 640,
  height: 480,
  frame: null,          // the colour numbers of the frame last presented
  frames: 0,            // frames presented since the page was loaded
  paints: 0,            // frames put on the canvas (a superseded frame may never be)
  unpainted: false,     // the frame presented is not on the canvas yet
  consolebytes: [],     // the text screen as written (UTF-8)
  keytime: -1,          // performance.now() when the key awaited by the next frame came
  lastlatency: -1,      // milliseconds from a key to its frame being on the canvas
  firstframeat: -1,     // performance.now() of the first frame
  lastframeat: -1,      // and of the last
  waiting: null,        // resolves the program's wait for a key
  replaying: 0,         // keys of a shared link being replayed (0: none)
  adapter: '',
  net: '',              // the net the session started from (a link's), or '' for the start net
  defaultadapter: '',
  link: null,           // what the page's link asked for, taken by the first start
  exitstatus: null,
  place: null,          // the picture's rectangle in device pixels, and its sharp scale
  scaling: '',          // the scaling a link asked for and the program took, or ''
  screencanvas: null,   // the canvas that holds the screen's own pixels as last painted
  lastpng: undefined,   // the last PNG saved, for the tests
  lastgif: undefined,   // the last GIF saved, for the tests
  recording: null,      // the GIF being recorded ("Gravar"), or null
  mostgifbytes,         // the most bytes of a GIF recorded (gifrecording.js)
};

const canvas = document.getElementById('picture');
const context = canvas.getContext('2d', {alpha: false});
// Between whole scales the picture's canvas holds the sharp picture; the screen's own pixels
// are kept beside it, at the screen's size, as a whole scale's canvas holds them.
const screencanvas = document.createElement('canvas');
const screencontext = screencanvas.getContext('2d', {alpha: false});
const text = document.getElementById('text');
const screen = document.getElementById('screen');
const message = document.getElementById('message');
const progress = document.getElementById('progress');
const progressbar = document.getElementById('progressbar');
const sharedlink = document.getElementById('sharedlink');
const again = document.getElementById('again');
const fullscreen = document.getElementById('fullscreen');
const record = document.getElementById('record');

function say(words) {
  message.value = words;
}

// The program's side. Each start of the program gets a port of its own, so that a run left
// behind by "Recomeçar" never reaches the page again: its waits are never answered.

function makeport(run) {
  const current = () => run === page.run;
  const never = () => new Promise(() => {});
  return {
    open: (width, height) => current() && openscreen(width, height),
    present: (pixels, width, height, superseded) => current() && presentframe(pixels, superseded),
    close: () => current() && closescreen(),
    keyarrives: () => (current() ? keyarrives() : never()),
    yieldtobrowser: () => (current() ? yieldtobrowser() : never()),
    consolebyte: (byte) => current() && consolebyte(byte),
  };
}

function openscreen(width, height) {
  page.width = width;
  page.height = height;
  canvas.width = screencanvas.width = width;
  canvas.height = screencanvas.height = height;
  canvas.setAttribute('aria-label', `Gráfico da superfície de Bezier, tela de ${width} por ` +
                      `${height} pixels. As teclas, os botões, o mouse e o toque mudam a ` +
                      'vista; Esc encerra e mostra as posições finais dos pontos de controle.');
  page.image = context.createImageData(width, height);
  page.pixels = new Uint32Array(page.image.data.buffer);
  page.frame = new Uint8Array(width * height);
  page.state = 'graphics';
  page.consolebytes = [];
  showtext();
  text.hidden = true;
  canvas.hidden = false;
  page.place = null;
  placepicture(page, canvas, screen);
}

// A frame with more keys waiting is superseded before long: it is painted at the browser's
// next frame only if no later one has come by then, so that keys typed or replayed faster
// than they are drawn paint the latest state.
function presentframe(pixels, superseded) {
  page.frame.set(pixels);
  page.frames++;
  page.lastframeat = performance.now();
  if (page.firstframeat < 0) {
    page.firstframeat = page.lastframeat;
  }
  if (page.recording && !recordframe(page.recording, page.frame, page.width, page.height,
                                     page.lastframeat)) {
    saverecording(true);
  }
  if (!superseded) {
    paint();
  } else if (!page.unpainted) {
    page.unpainted = true;
    requestAnimationFrame(() => page.unpainted && paint());
  }
}

// The frame on the canvas: at a whole scale (or nearest-neighbour kept) its colours, which
// the page stretches; between whole scales the program's sharp picture of it.
function paint() {
  page.unpainted = false;
  const out = page.pixels;
  const colours = page.colours;
  const frame = page.frame;
  for (let k = 0; k < frame.length; k++) {
    out[k] = colours[frame[k] & 15];
  }
  const place = page.place;
  if (place && place.sharp > 0) {
    screencontext.putImageData(page.image, 0, 0);
    page.screencanvas = screencanvas;
    context.putImageData(new ImageData(sharppicture(page.program, frame, place), place.width,
                                       place.height), 0, 0);
  } else {
    context.putImageData(page.image, 0, 0);
    page.screencanvas = canvas;
  }
  page.paints++;
  if (page.keytime >= 0) {
    page.lastlatency = performance.now() - page.keytime;
    page.keytime = -1;
  }
}

// Back to the text screen, empty, as the PC's text mode after graphics.
function closescreen() {
  if (page.recording) {
    endframe(page.recording, performance.now());
  }
  page.state = 'report';
  page.consolebytes = [];
  showtext();
  canvas.hidden = true;
  text.hidden = false;
}

function keyarrives() {
  if (page.unpainted) {
    paint();
  }
  endreplay();
  return new Promise((resolve) => { page.waiting = resolve; });
}

// The browser's turn between two slices of keys: it paints, and takes input and clicks.
const turns = new MessageChannel();
const turnsdue = [];
turns.port1.onmessage = () => turnsdue.shift()();

function yieldtobrowser() {
  showreplay();
  return new Promise((resolve) => {
    turnsdue.push(resolve);
    turns.port2.postMessage(0);
  });
}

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

function wake() {
  if (page.waiting) {
    const resolve = page.waiting;
    page.waiting = null;
    resolve();
  }
}

// Gives key-script words to the program; false when the program is not reading keys or
// one of them is not a key.
page.type = function (words) {
  if (!page.program || (page.state !== 'help' && page.state !== 'graphics')) {
    return false;
  }
  const typed = typewords(page.program, words);
  if (typed.queued === undefined) {
    return false;
  }
  page.keytime = performance.now();
  wake();
  return true;
};

// Gives the program an event of the pointer on the picture (call(program) hands it over);
// false when no picture is on show.
page.point = function (call) {
  if (!page.program || page.state !== 'graphics') {
    return false;
  }
  call(page.program);
  wake();
  return true;
};

// A shared link's keys, all queued at once and replayed in slices with the progress shown.
function typelink(keys) {
  const typed = typewords(page.program, keys);
  if (typed.badword !== undefined) {
    say(`O link traz «${typed.badword}», que não é uma tecla: começando sem as teclas do link.`);
  } else if (typed.toomany) {
    say(`O link traz teclas demais (o máximo é ${typed.toomany}): começando sem elas.`);
  } else if (typed.queued > 0) {
    page.replaying = typed.queued;
    showreplay();
    wake();
  }
}

function showreplay() {
  if (!page.replaying) {
    return;
  }
  const done = page.replaying - waitingkeys(page.program);
  progress.hidden = false;
  progressbar.max = page.replaying;
  progressbar.value = done;
  progress.querySelector('span').textContent =
    `Reproduzindo o link: ${done} de ${page.replaying} teclas`;
}

function endreplay() {
  page.replaying = 0;
  progress.hidden = true;
}

// A tap anywhere on the help screen is a key, as on the PC any key goes on.
screen.addEventListener('click', () => {
  if (page.state === 'help') {
    page.type('Space');
  }
});

// Full screen, with the keyboard locked where the browser can, so that the function keys and
// their Ctrl and Alt forms reach the program rather than the browser or the desktop.
fullscreen.addEventListener('click', async () => {
  try {
    if (document.fullscreenElement) {
      await document.exitFullscreen();
      return;
    }
    // The whole page, so that the buttons stay at hand on a touch screen.
    await document.documentElement.requestFullscreen();
  } catch (error) {
    say('O navegador não deixou mudar a tela cheia.');
    return;
  }
  if (navigator.keyboard && navigator.keyboard.lock) {
    navigator.keyboard.lock().catch(() => {});
  }
});

document.addEventListener('fullscreenchange', () => {
  fullscreen.textContent = document.fullscreenElement ? 'Sair da tela cheia' : 'Tela cheia';
});

document.getElementById('copylink').addEventListener('click', async () => {
  const link = sessionlink(page);
  if (link.length > mostlinklength) {
    sharedlink.hidden = true;
    say(`A sessão é longa demais para um link: ${link.length} caracteres, e um servidor ` +
        `aceita até ${mostlinklength}. Nenhum link foi copiado.`);
    return;
  }
  sharedlink.href = link;
  sharedlink.textContent = link;
  sharedlink.hidden = false;
  try {
    await navigator.clipboard.writeText(link);
    say('Link copiado.');
  } catch (error) {
    // Without the clipboard (a page not from a secure origin) the link is on show to copy.
    say('Não foi possível copiar: o link está ao lado, para copiar à mão.');
  }
});

// Saves a file the page made, through a link clicked for the user; the link's address is
// let go once the browser has had time to start the download.
function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

document.getElementById('savepng').addEventListener('click', async () => {
  if (!page.frame || !page.program) {
    say('Nenhum gráfico para salvar ainda.');
    return;
  }
  const blob = await pngfile(page.frame, page.width, page.height, page.palette,
                             pixelaspect(page.program));
  page.lastpng = blob;
  const name = 'bezier-' + page.frames + '.png';
  download(blob, name);
  say(`PNG salvo: ${name}.`);
});

// "Gravar" starts a GIF of the frames from the picture on show on; pressed again, it stops
// and saves the GIF. A GIF that reaches its bound (page.mostgifbytes) is saved then, with the
// frames that fit.
function togglerecording() {
  if (!page.recording) {
    if (!page.program) {
      return;
    }
    page.recording = startrecording(page.program, page.palette, page.mostgifbytes);
    record.textContent = 'Parar gravação';
    say('Gravando: cada quadro desenhado entra no GIF; "Parar gravação" o salva. ' +
        `O GIF vai até ${Math.round(page.mostgifbytes / (1024 * 1024))} MB: chegando lá, é salvo.`);
    if (page.state === 'graphics' && page.frame &&
        !recordframe(page.recording, page.frame, page.width, page.height, performance.now())) {
      saverecording(true);
    }
    return;
  }
  saverecording(false);
}

function saverecording(full) {
  const recording = page.recording;
  page.recording = null;
  record.textContent = 'Gravar';
  const blob = endrecording(recording, performance.now());
  if (!blob) {
    say(full ? 'Um quadro não cabe no GIF: nenhum GIF foi salvo.'
             : 'Nenhum quadro foi desenhado: nenhum GIF foi salvo.');
    return;
  }
  page.lastgif = blob;
  download(blob, 'bezier-' + page.frames + '.gif');
  say(full ? `O GIF chegou ao limite de ${Math.round(page.mostgifbytes / (1024 * 1024))} MB: ` +
             `GIF salvo com ${recording.frames} quadros; "Gravar" começa outro.`
           : `GIF salvo: ${recording.frames} quadros.`);
}

record.addEventListener('click', togglerecording);

// Starting the program: the adapter and the keys of a shared link, then the help screen.

// The adapter a link names, in any case; an unknown one is said and the default taken.
function chooseadapter(program, asked) {
  const names = adapternames(program);
  page.defaultadapter = names[0];
  if (!asked) {
    return names[0];
  }
  const named = adapternamed(program, asked);
  if (named) {
    return named;
  }
  const known = names.slice(0, -1).join(', ') + ' e ' + names[names.length - 1];
  say(`Não há adaptador «${excerpt(program, asked)}»; os adaptadores são ${known}. ` +
      `Começando com ${names[0]}.`);
  return names[0];
}

// The scaling a link names, in any case; an unknown one is said and the default kept.
function choosepagescaling(program, asked) {
  if (!asked) {
    return '';
  }
  const chosen = choosescaling(program, asked);
  if (!chosen) {
    const names = scalingnames(program);
    say(`Não há escala «${excerpt(program, asked)}»; as escalas são ${names.join(' e ')}. ` +
        `Começando com ${names[0]}.`);
  }
  return chosen || '';
}

function takepalette(program) {
  page.palette = palette(program);
  page.colours = new Uint32Array(16);
  new Uint8Array(page.colours.buffer).set(
    Array.from({length: 64}, (_, k) => (k % 4 === 3 ? 255 : page.palette[(k >> 2) * 3 + k % 4])));
}

function failed(error) {
  page.state = 'failed';
  text.hidden = false;
  canvas.hidden = true;
  text.textContent = 'Não foi possível carregar o programa.\n\n' +
    'Verifique a conexão e recarregue a página, ou toque em "Recomeçar".';
  say('Falha ao carregar o programa: ' + String(error && error.message || error).slice(0, 120));
  for (const id of ['copylink', 'savepng', 'record']) {
    document.getElementById(id).disabled = true;
  }
  again.hidden = false;
}

async function start() {
  const run = ++page.run;
  const link = page.link || {adapter: page.adapter, scaling: page.scaling, net: '', keys: ''};
  page.link = null;
  page.program = null;
  page.state = 'loading';
  page.waiting = null;
  page.frame = null;
  page.consolebytes = [];
  page.exitstatus = null;
  endreplay();
  canvas.hidden = true;
  text.hidden = false;
  text.textContent = 'Carregando o programa...';
  let program;
  try {
    program = await loadprogram(makeport(run));
  } catch (error) {
    if (run === page.run) {
      failed(error);
    }
    return;
  }
  if (run !== page.run) {
    return;
  }
  page.program = program;
  takepalette(program);
  makebuttons(page);
  for (const id of ['copylink', 'savepng', 'record']) {
    document.getElementById(id).disabled = false;
  }
  page.adapter = chooseadapter(program, link.adapter);
  page.scaling = choosepagescaling(program, link.scaling);
  page.state = 'help';
  if (link.keys) {
    typelink(link.keys);
  }
  // After "Recomeçar" the help screen takes the focus, so that Enter goes on rather than
  // starting again.
  if (document.activeElement === again) {
    text.focus();
  }
  again.hidden = false;
  page.net = link.net;
  const net = page.net ? ['--net', givenet(program, netfile(page.net))] : [];
  const status = await runmain(program, ['bezierview', '--device', 'canvas', '--adapter', page.adapter,
                                         ...net]);
  if (run !== page.run) {
    return;
  }
  page.state = 'ended';
  page.exitstatus = status;
  showtext();
}

// Starting again leaves the link's keys, a message about them and an unknown adapter behind.
again.addEventListener('click', () => {
  say('');
  sharedlink.hidden = true;
  droplink(page);
  start();
});

attachkeyboard(page);
attachpointer(page, canvas);
followroom(page, canvas, screen, () => page.frame && paint());

const asked = readlink(location);
if (asked.toolong) {
  say(`O link é longo demais (${asked.toolong} caracteres; o máximo é ${mostlinklength}): ` +
      'começando sem ele.');
}
page.link = asked;
start();

// After one visit the page loads and runs without a network.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
window.bezierpage = page;
