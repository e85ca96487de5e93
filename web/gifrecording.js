// "Gravar": the frames the program draws, as an animated GIF, by the rules of the desktop
// program's --record: one GIF frame for every frame drawn (the picture on show when the
// recording starts first), in the 16 colours exactly, at the screen's own size with the
// EGA's tall pixels in the aspect byte, looping for ever, each frame held for as long as it
// was on show (at most 2 s). The program gives the aspect byte and the frames' times; gifenc
// (from npm, shipped with the site) encodes. A frame is written once its time is known, when
// the next one comes, so the recording holds one screen beside the GIF so far.
import {GIFEncoder} from './gifenc.js';
import {gifaspect, gifdelay} from './program.js';

// The header's pixel aspect byte: after "GIF89a", the width, the height, the flags and the
// background colour.
const aspectoffset = 12;

// The most bytes a GIF may take in the page's memory: a frame is taken only while it and the
// one after it would fit even at their largest (every pixel a code of 12 bits), so that a
// long session ends its recording, whole, before the bound rather than holding ever more.
export const mostgifbytes = 16 * 1024 * 1024;

function largestframebytes(recording) {
  return recording.width * recording.height * 2 + 1024;
}

// The screen's size and shape are taken from its first frame: a recording started on the
// help screen does not know them yet. mostbytes bounds the GIF (mostgifbytes unless given).
export function startrecording(program, palette, mostbytes = mostgifbytes) {
  return {
    program,
    mostbytes,
    palette: Array.from({length: 16}, (_, n) => Array.from(palette.subarray(3 * n, 3 * n + 3))),
    width: 0, height: 0, aspect: 0,
    encoder: GIFEncoder(),
    waiting: null,  // the last frame, written once its time is known
    since: 0,       // performance.now() when it came
    frames: 0,      // frames written
  };
}

function writewaiting(recording, now) {
  if (!recording.waiting) {
    return;
  }
  // gifenc takes milliseconds and keeps hundredths.
  const hundredths = gifdelay(recording.program, now - recording.since);
  recording.encoder.writeFrame(recording.waiting, recording.width, recording.height, {
    palette: recording.frames === 0 ? recording.palette : undefined,
    delay: hundredths * 10, repeat: 0, colorDepth: 4,
  });
  recording.frames++;
  recording.waiting = null;
}

// A frame of colour numbers, drawn at now; a frame of another screen than the recording's
// (after "Recomeçar" on another adapter) is left out. False when the GIF is full: the frame
// is not taken, and the recording is to be ended.
export function recordframe(recording, frame, width, height, now) {
  if (recording.width === 0) {
    recording.width = width;
    recording.height = height;
    recording.aspect = gifaspect(recording.program);
  }
  if (width !== recording.width || height !== recording.height) {
    return true;
  }
  if (recording.encoder.bytesView().length + 2 * largestframebytes(recording) > recording.mostbytes) {
    return false;
  }
  writewaiting(recording, now);
  recording.waiting = new Uint8Array(frame);
  recording.since = now;
  return true;
}

// The screen shows the last frame no longer (the graphics closed): its time ends now.
export function endframe(recording, now) {
  writewaiting(recording, now);
}

// The GIF, or null when no frame was drawn.
export function endrecording(recording, now) {
  writewaiting(recording, now);
  if (recording.frames === 0) {
    return null;
  }
  recording.encoder.finish();
  const bytes = recording.encoder.bytes();
  bytes[aspectoffset] = recording.aspect;
  return new Blob([bytes], {type: 'image/gif'});
}
