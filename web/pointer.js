// The pointer on the picture: the mouse, a pen, a finger or two, and the wheel. The page
// only says where, in the screen's own pixels; the program's pointer translator, the same
// as the desktop window's and the terminal's, turns that into keys in the queue of the
// keyboard's, so that a session stays a key sequence ("Copiar link" carries these keys
// too). Two fingers down at once are a pinch. The canvas alone keeps touches from the
// browser (touch-action: none in page.css): elsewhere the page scrolls and zooms as usual.
import {pointeraim, pointercancel, pointerdown, pointermove, pointerup, wheel} from './program.js';

// The wheel's travel per notch, by the event's deltaMode: CSS pixels, lines, pages.
const notchsize = [100, 3, 1];
// The mouse's cursor as the desktop window shows it: a hand over a marker that a press
// would take, up and down while a point is dragged.
const cursors = ['', 'pointer', 'ns-resize'];

// The screen pixel under the event: the canvas is the screen, stretched.
function screenpixel(page, canvas, event) {
  const box = canvas.getBoundingClientRect();
  return [Math.floor((event.clientX - box.left) * page.width / box.width),
          Math.floor((event.clientY - box.top) * page.height / box.height)];
}

export function attachpointer(page, canvas) {
  const down = new Set();  // the pointers pressed on the picture and not released
  const wheelturn = {mode: 0, travel: 0};  // travel not yet a whole notch, away positive
  const primary = (event) => event.pointerType === 'touch' || event.button === 0;
  const aim = (event, x, y) => {
    if (event.pointerType !== 'touch' && page.program && page.state === 'graphics') {
      canvas.style.cursor = cursors[pointeraim(page.program, x, y)];
    }
  };

  canvas.addEventListener('pointerdown', (event) => {
    const [x, y] = screenpixel(page, canvas, event);
    const finger = event.pointerType === 'touch';
    const given = page.point((program) => pointerdown(program, event.pointerId, primary(event),
                                                      x, y, finger));
    if (given) {
      // Moves outside the canvas still belong to the drag (counted as at its edge).
      canvas.setPointerCapture(event.pointerId);
      down.add(event.pointerId);
      event.preventDefault();
      aim(event, x, y);
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    const [x, y] = screenpixel(page, canvas, event);
    if (down.has(event.pointerId)) {
      page.point((program) => pointermove(program, event.pointerId, x, y));
    }
    aim(event, x, y);
  });
  canvas.addEventListener('pointerup', (event) => {
    if (down.delete(event.pointerId)) {
      const [x, y] = screenpixel(page, canvas, event);
      page.point((program) => pointerup(program, event.pointerId, primary(event), x, y));
      aim(event, x, y);
    }
  });
  // The browser took the pointer over, or the capture went without a release.
  const cancel = (event) => {
    if (down.delete(event.pointerId)) {
      page.point(pointercancel);
    }
  };
  canvas.addEventListener('pointercancel', cancel);
  canvas.addEventListener('lostpointercapture', cancel);

  // A notch turned away from the user comes nearer; a turn the other way forgets the part
  // of a notch before it.
  canvas.addEventListener('wheel', (event) => {
    if (page.state !== 'graphics') {
      return;
    }
    event.preventDefault();
    const travel = -event.deltaY;
    if (event.deltaMode !== wheelturn.mode || Math.sign(travel) !== Math.sign(wheelturn.travel)) {
      wheelturn.mode = event.deltaMode;
      wheelturn.travel = 0;
    }
    const size = notchsize[wheelturn.mode] || 1;
    wheelturn.travel += travel;
    const notches = Math.trunc(wheelturn.travel / size);
    wheelturn.travel -= notches * size;
    if (notches !== 0) {
      page.point((program) => wheel(program, notches));
    }
  }, {passive: false});
}
