// Keeps this version's files, so that after the first visit the page opens without the network.
// Every file but the page and this worker has its content's digest in its name, so the install
// takes them from the browser's HTTP cache, where the visit has just put them: nothing is
// downloaded twice. The cache is named by the version, the commit and what the files hold: a
// new build is a new worker with a cache of its own, which takes over on the next visit and
// drops the old one; a page keeps the files it started with, all loaded at its start.
'use strict';

const CACHE = '@CACHE@';
const FILES = @FILES@;

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name !== CACHE && name.startsWith('wyrmtally-'))
        await caches.delete(name);
    await self.clients.claim();
  })());
});

// The site's own files from this version's cache, the page for any visit of its folder, and
// anything else from the network as usual.
self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin)
    return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = request.mode === 'navigate' && url.pathname === new URL('./', self.location).pathname
      ? await cache.match('./') : await cache.match(request, {ignoreSearch: true});
    return kept || fetch(request);
  })());
});
