// The service worker: after one visit the page loads and runs without a network. The whole
// site is kept when the worker is installed, under the site's version (a digest of its
// files, so that every new build makes a new worker), and every request is answered from
// that copy: a load needs no network, and the files always belong to one build. A new
// build is fetched whole by its new worker and shown from the next load on.
'use strict';

const cachename = 'bezierview-@SITEVERSION@';
const sitefiles = [@SITEFILES@];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cachename);
    await cache.addAll(sitefiles.map((file) => new Request(file, {cache: 'reload'})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('bezierview-') && name !== cachename) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

// A page's link (?adapter=...&keys=...) is the same page, kept once as './'.
async function answer(request) {
  const kept = await caches.match(request.mode === 'navigate' ? './' : request,
                                  {cacheName: cachename});
  return kept || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) {
    return;
  }
  event.respondWith(answer(event.request));
});
