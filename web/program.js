// The viewer compiled to WebAssembly, as the page calls it: every call into the program's
// exports goes through here. The program knows the keys, the adapters and the layout rule;
// the page asks it rather than keeping copies.

// Calls the program with a text and its length in bytes. Not through ccall: while main
// waits for a key, ccall would take the call for main's own end.
function withstring(program, string, call) {
  const length = program.lengthBytesUTF8(string);
  const text = program._malloc(length + 1);
  program.stringToUTF8(string, text, length + 1);
  try {
    return call(text, length);
  } finally {
    program._free(text);
  }
}

// Loads and compiles the program, without running main; rejects when the script or the
// WebAssembly cannot be had.
export async function loadprogram(port) {
  if (typeof createbezierview !== 'function') {
    throw new Error('bezierview.js não foi carregado');
  }
  return createbezierview({
    page: port,
    noInitialRun: true,
    stdout: port.consolebyte,
    stderr: port.consolebyte,
  });
}

// Queues key-script words: {queued: n}, or {badword: excerpt} for a word that is not a key,
// or {toomany: most} when the keys would be more than the program lets wait.
export function typewords(program, words) {
  const queued = withstring(program, words, program._canvastype);
  if (queued === -1) {
    return {badword: program.UTF8ToString(program._canvasbadword())};
  }
  if (queued === -2) {
    return {toomany: program._canvasmostkeys()};
  }
  return {queued};
}

// The keys typed and not yet read.
export function waitingkeys(program) {
  return program._canvaswaiting();
}

// The code of the key a word names (256 + second code for a key of two codes), or -1.
export function keycode(program, word) {
  return withstring(program, word, program._canvaskeycode);
}

// The key-script word of a key of the PC keyboard (its name as the program's rule names it:
// 'F5', 'Up', 'Enter') with the modifiers held, by that rule; null when it gives no word.
export function pckeyword(program, name, shift, ctrl, alt) {
  const word = withstring(program, name,
                          (text) => program._canvaspckey(text, shift ? 1 : 0, ctrl ? 1 : 0, alt ? 1 : 0));
  return word ? program.UTF8ToString(word) : null;
}

// The keys that replay the session to the picture on show.
export function sessionkeys(program) {
  return program.UTF8ToString(program._canvassession());
}

// The adapter a name stands for in any case, as the program takes it, or null.
export function adapternamed(program, name) {
  const named = withstring(program, name, program._canvasadapter);
  return named ? program.UTF8ToString(named) : null;
}

// The adapters' names, the default first.
export function adapternames(program) {
  return program.UTF8ToString(program._canvasadapternames()).split(' ');
}

// A short excerpt of a text as a message may show it.
export function excerpt(program, text) {
  return program.UTF8ToString(withstring(program, text, program._canvasexcerpt));
}

// The picture's rectangle in an area of this many device pixels, by the program's rule, and
// the whole scale its sharp picture is drawn from (0: the screen's own pixels, stretched).
export function pictureplace(program, areawidth, areaheight) {
  const place = program._canvasplace(areawidth, areaheight) >> 2;
  const numbers = program.HEAP32.subarray(place, place + 5);
  return {x: numbers[0], y: numbers[1], width: numbers[2], height: numbers[3], sharp: numbers[4]};
}

// The sharp picture of a frame (its colour numbers) at the place last worked out, drawn by
// the program as the desktop window draws it: RGBA bytes for an ImageData of the place's
// size, valid until the program is next called.
export function sharppicture(program, frame, place) {
  program.HEAPU8.set(frame, program._canvassharpscreen());
  const at = program._canvassharppicture();
  return new Uint8ClampedArray(program.HEAPU8.buffer, at, place.width * place.height * 4);
}

// The scaling between whole scales a name stands for in any case ('sharp', 'nearest': the
// words of --scaling), now the program's, or null for none (the scaling unchanged).
export function choosescaling(program, name) {
  const chosen = withstring(program, name, program._canvasscaling);
  return chosen ? program.UTF8ToString(chosen) : null;
}

// The scalings' names, the default first.
export function scalingnames(program) {
  return program.UTF8ToString(program._canvasscalingnames()).split(' ');
}

// The pixel aspect of the screen shown: pixels per unit across and down.
export function pixelaspect(program) {
  const at = program._canvasaspect() >> 2;
  return Array.from(program.HEAP32.subarray(at, at + 2));
}

// The 16 colours as red, green and blue bytes.
export function palette(program) {
  const at = program._canvaspalette();
  return new Uint8Array(program.HEAPU8.subarray(at, at + 48));
}

// A net file in the program's own file system, for --net: its name there.
export function givenet(program, text) {
  program.FS.writeFile('/net.txt', text);
  return '/net.txt';
}

// main with its arguments, awaited through its waits for keys to its end.
export function runmain(program, args) {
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

// The pointer on the picture, in the screen's pixels; the program's translator makes its
// keys. id tells pointers apart; primary: the main button, or a finger; finger: a touch,
// which takes a marker from a fingertip further.
export function pointerdown(program, id, primary, x, y, finger) {
  program._canvaspointerdown(id, primary ? 1 : 0, x, y, finger ? 1 : 0);
}

export function pointermove(program, id, x, y) {
  program._canvaspointermove(id, x, y);
}

export function pointerup(program, id, primary, x, y) {
  program._canvaspointerup(id, primary ? 1 : 0, x, y);
}

export function pointercancel(program) {
  program._canvaspointercancel();
}

// Whole wheel notches, away from the user positive.
export function wheel(program, notches) {
  program._canvaswheel(notches);
}

// What the mouse's cursor shows at (x, y): 2 while a point is dragged, 1 over a point's
// marker that a press would take, 0 elsewhere.
export function pointeraim(program, x, y) {
  return program._canvaspointeraim(x, y);
}

// The GIF rules of the program's own recordings: the aspect byte of the screen shown, and a
// frame's time in hundredths of a second for the milliseconds it was on show.
export function gifaspect(program) {
  return program._canvasgifaspect();
}

export function gifdelay(program, milliseconds) {
  return program._canvasgifdelay(Math.min(Math.round(milliseconds), 0x7fffffff));
}
