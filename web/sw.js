// The service worker: after one visit the page loads and runs without a network. Every file
// of the site is kept when the worker is installed; a request is answered from the network
// when it answers (and the copy kept is renewed), else from the copy.
'use strict';

const cachename = 'bezierview-@PROJECT_VERSION@';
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
      if (name !== cachename) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

// A page's link (?adapter=...&keys=...) is the same page: the copy is found without it.
async function answer(request) {
  const cache = await caches.open(cachename);
  try {
    const response = await fetch(request);
    if (response.ok) {
      await cache.put(request.mode === 'navigate' ? './' : request, response.clone());
    }
    return response;
  } catch (error) {
    const kept = await cache.match(request.mode === 'navigate' ? './' : request,
                                   {ignoreSearch: request.mode === 'navigate'});
    if (kept) {
      return kept;
    }
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) {
    return;
  }
  event.respondWith(answer(event.request));
});
