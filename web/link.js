// Shared links: ?adapter=NAME&net=NET&keys=SCRIPT starts the program on that adapter, from
// that control net, and replays the keys. NET is the nine points' x, y and z, the points
// parted by ";" and their coordinates by "," ("-5,-5,1;-5,0,1;..."), in the order of the
// closing report, P[0][0] to P[2][2]; the program reads it as the net file of --net. A link is plain text, the key script as --keys takes it, so that it can be read
// and replayed by the native program too; it is kept within what web servers take in a
// request line (about 8 KB), both when one is opened and when "Copiar link" makes one.
// &scaling=sharp|nearest, as --scaling takes it, is how this page shows the picture between
// whole scales: kept when the page starts afresh, but no part of a session's link.
import {sessionkeys} from './program.js';

export const mostlinklength = 8000;

// What a link asks for: {adapter, scaling, net, keys}, or {toolong: length} for a link over the limit.
export function readlink(location) {
  if (location.href.length > mostlinklength) {
    return {adapter: '', scaling: '', keys: '', toolong: location.href.length};
  }
  const parameters = new URLSearchParams(location.search);
  return {adapter: parameters.get('adapter') || '', scaling: parameters.get('scaling') || '',
          net: parameters.get('net') || '', keys: parameters.get('keys') || ''};
}

// A link's net as the net file the program reads: point k of the link is P[k div 3][k mod 3].
// The program checks it, and says what is wrong as for any net file.
export function netfile(net) {
  return net.split(';').map((point, k) =>
    `P[${Math.floor(k / 3)}][${k % 3}] = (${point.split(',').join(', ')})\n`).join('');
}

// The link that replays the session to the picture on show, on this page, from the net it
// started from.
export function sessionlink(page) {
  const url = new URL(location.href);
  url.search = '';
  url.hash = '';
  url.searchParams.set('adapter', page.adapter);
  if (page.net) {
    url.searchParams.set('net', page.net);
  }
  url.searchParams.set('keys', page.program ? sessionkeys(page.program) : '');
  return url.href;
}

// This page without a link's keys (and without an adapter that is not one), for starting
// afresh.
export function droplink(page) {
  const url = new URL(location.href);
  url.search = '';
  if (page.adapter && page.adapter !== page.defaultadapter) {
    url.searchParams.set('adapter', page.adapter);
  }
  if (page.scaling) {
    url.searchParams.set('scaling', page.scaling);
  }
  history.replaceState(null, '', url.href);
}
