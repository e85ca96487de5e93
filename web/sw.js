// The service worker: after one visit the page loads and runs without a network. The whole
// site is kept when the worker is installed, under the site's version (a digest of its
// files, so that every new build makes a new worker), and every request is answered from
// a copy: a load needs no network, and a page's files always belong to one build. Each page
// is answered from the build it was loaded from, so that a page open while a new build's
// worker takes over (in another tab) still gets its own build's files (its program, when it
// starts again); a build's copy is kept while a page of it is open. A new build is fetched
// whole by its new worker and shown from the next load on.
'use strict';

const cacheprefix = 'bezierview-';
const cachename = 'bezierview-@SITEVERSION@';
const sitefiles = [@SITEFILES@];
// Which build's copy each open page was loaded from: the page's client id, its cache's name.
const pagesname = 'bezierview-pages';

function pagekey(clientid) {
  return new Request(`${self.registration.scope}.pages/${encodeURIComponent(clientid)}`);
}

async function notepage(clientid, build) {
  const pages = await caches.open(pagesname);
  await pages.put(pagekey(clientid), new Response(build));
}

async function buildof(clientid) {
  const kept = clientid ? await (await caches.open(pagesname)).match(pagekey(clientid)) : null;
  return kept ? kept.text() : cachename;
}

// The pages loaded before any worker came from the network, as this build was installed:
// they are taken as this build's. Pages no longer open are forgotten (but those of this
// build, whose clients may not be listed yet while they load), and the copies of builds
// that no open page is on are dropped: when this worker takes over, every other one; when a
// page is loaded, those that closed pages were on (a newer build being installed has no
// pages yet, and is kept).
async function keeponlyopenbuilds(takingover) {
  const open = await self.clients.matchAll({includeUncontrolled: true, type: 'window'});
  const pages = await caches.open(pagesname);
  const known = new Set();
  const kept = new Set([cachename]);
  const left = new Set();
  for (const request of await pages.keys()) {
    const clientid = decodeURIComponent(request.url.slice(pagekey('').url.length));
    const build = await (await pages.match(request)).text();
    known.add(clientid);
    if (open.some((client) => client.id === clientid)) {
      kept.add(build);
    } else if (build !== cachename) {
      left.add(build);
      await pages.delete(request);
    }
  }
  if (takingover) {
    for (const client of open) {
      if (!known.has(client.id)) {
        await notepage(client.id, cachename);
      }
    }
  }
  for (const name of await caches.keys()) {
    if (name.startsWith(cacheprefix) && name !== pagesname && !kept.has(name) &&
        (takingover || left.has(name))) {
      await caches.delete(name);
    }
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cachename);
    await cache.addAll(sitefiles.map((file) => new Request(file, {cache: 'reload'})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    await keeponlyopenbuilds(true);
    await self.clients.claim();
  })());
});

// A page's link (?adapter=...&keys=...) is the same page, kept once as './'; a page loaded
// is this build's.
async function answerpage(event) {
  if (event.resultingClientId) {
    await notepage(event.resultingClientId, cachename);
  }
  event.waitUntil(keeponlyopenbuilds(false));
  const kept = await caches.match('./', {cacheName: cachename});
  return kept || fetch(event.request);
}

async function answer(event) {
  const kept = await caches.match(event.request, {cacheName: await buildof(event.clientId)});
  return kept || fetch(event.request);
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) {
    return;
  }
  event.respondWith(event.request.mode === 'navigate' ? answerpage(event) : answer(event));
});
