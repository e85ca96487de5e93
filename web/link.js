// Shared links: ?adapter=NAME&keys=SCRIPT starts the program on that adapter and replays
// the keys. A link is plain text, the key script as --keys takes it, so that it can be read
// and replayed by the native program too; it is kept within what web servers take in a
// request line (about 8 KB), both when one is opened and when "Copiar link" makes one.
import {sessionkeys} from './program.js';

export const mostlinklength = 8000;

// What a link asks for: {adapter, keys}, or {toolong: length} for a link over the limit.
export function readlink(location) {
  if (location.href.length > mostlinklength) {
    return {adapter: '', keys: '', toolong: location.href.length};
  }
  const parameters = new URLSearchParams(location.search);
  return {adapter: parameters.get('adapter') || '', keys: parameters.get('keys') || ''};
}

// The link that replays the session to the picture on show, on this page.
export function sessionlink(page) {
  const url = new URL(location.href);
  url.search = '';
  url.hash = '';
  url.searchParams.set('adapter', page.adapter);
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
  history.replaceState(null, '', url.href);
}
