// Where the picture stands: the program's own rule (the desktop window's, at a whole scale
// only when that fills most of the room) worked out in device pixels, so that a whole
// scale gives sharp, even pixels on a phone's dense screen too. At a whole scale the canvas
// keeps the screen's own size, stretched on the page pixel for pixel; between whole scales
// it has the picture's size in device pixels, one canvas pixel to a device pixel, and takes
// the program's sharp picture (or, nearest-neighbour kept, the screen's size again).
import {pictureplace} from './program.js';

// True when the canvas was made over (its pixels gone) or is to show another kind of
// picture: it must be painted again.
export function placepicture(page, canvas, room) {
  if (!page.program || page.state !== 'graphics') {
    return false;
  }
  const ratio = window.devicePixelRatio || 1;
  const areawidth = Math.floor(room.clientWidth * ratio);
  const areaheight = Math.floor(room.clientHeight * ratio);
  const place = pictureplace(page.program, areawidth, areaheight);
  const [width, height] = place.sharp > 0 ? [place.width, place.height] : [page.width, page.height];
  const madeover = canvas.width !== width || canvas.height !== height;
  if (madeover) {
    canvas.width = width;
    canvas.height = height;
  }
  // Laid out at its own size and brought to the place's by a transform, which the browser
  // keeps in floating point where a CSS size is rounded to its layout unit: a canvas of the
  // place's own size then covers its device pixels one for one, from the place's corner.
  canvas.style.width = width + 'px';
  canvas.style.height = height + 'px';
  canvas.style.transform = `translate(${place.x / ratio}px, ${place.y / ratio}px) ` +
                           `scale(${place.width / (width * ratio)}, ${place.height / (height * ratio)})`;
  const other = !page.place || page.place.sharp !== place.sharp;
  page.place = place;
  return madeover || other;
}

// Again whenever the room changes size or the page its zoom (which changes the ratio), the
// picture painted again where it must be (repaint).
export function followroom(page, canvas, room, repaint) {
  const again = () => placepicture(page, canvas, room) && repaint();
  new ResizeObserver(again).observe(room);
  window.addEventListener('resize', again);
}
