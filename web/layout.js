// Where the picture stands: the program's own rule (the desktop window's, at a whole scale
// only when that fills most of the room) worked out in device pixels, so that a whole
// scale gives sharp, even pixels on a phone's dense screen too. The canvas keeps the
// screen's own size; only its size on the page changes.
import {pictureplace} from './program.js';

export function placepicture(page, canvas, room) {
  if (!page.program || page.state !== 'graphics') {
    return;
  }
  const ratio = window.devicePixelRatio || 1;
  const areawidth = Math.floor(room.clientWidth * ratio);
  const areaheight = Math.floor(room.clientHeight * ratio);
  const place = pictureplace(page.program, areawidth, areaheight);
  canvas.style.width = place.width / ratio + 'px';
  canvas.style.height = place.height / ratio + 'px';
  page.place = place;
}

// Again whenever the room changes size or the page its zoom (which changes the ratio).
export function followroom(page, canvas, room) {
  const again = () => placepicture(page, canvas, room);
  new ResizeObserver(again).observe(room);
  window.addEventListener('resize', again);
}
