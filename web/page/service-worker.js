// Keeps this version's files, so that after the first visit the page opens without the network.
// Every file but the page and this worker has its content's digest in its name, so the install
// takes them from the browser's HTTP cache, where the visit has just put them: nothing is
// downloaded twice. The cache is named by the version, the commit and what the files hold: a
// new build is a new worker with a cache of its own, which takes over on the next visit and
// drops the old one; a page keeps the files it started with, all loaded at its start.
// A file with a digest in its name is kept only if its bytes have that digest, so a copy
// damaged on its way, or on the host, is never kept for good.
'use strict';

const CACHE = '@CACHE@';
// Kept at install: the page and every file it loads.
const FILES = @FILES@;
// Kept once asked for: what opens only on request (the notices, the source archive) and the
// icons a browser fetches when it installs the app.
const LATER = @LATER@;
const OURS = new Set([...FILES, ...LATER].map(name => new URL(name, self.location).href));

const DIGEST = /\.([0-9a-f]{12})\.[a-z]+$/;
const hex = buffer => [...new Uint8Array(buffer)]
  .map(byte => byte.toString(16).padStart(2, '0')).join('');

// Whether a response may be kept under this URL: a whole answer, and the digest its name
// carries, if it carries one.
const keepable = async (url, response) => {
  if (!response.ok || response.status !== 200)
    return false;
  const digest = DIGEST.exec(new URL(url, self.location).pathname);
  if (!digest)
    return true;
  const bytes = await response.clone().arrayBuffer();
  return hex(await crypto.subtle.digest('SHA-256', bytes)).startsWith(digest[1]);
};

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(FILES.map(async name => {
      let response = await fetch(name);
      // A bad copy in the HTTP cache: once more from the host itself.
      if (!await keepable(name, response))
        response = await fetch(name, {cache: 'reload'});
      if (!await keepable(name, response))
        throw new Error(`service worker: ${name} is not the file its name says`);
      await cache.put(name, response);
    }));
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

// Opened once for every request this worker answers while it runs.
let opened = null;
const kept = () => opened || (opened = caches.open(CACHE));

// The site's own files from this version's cache, the page for any visit of its folder, and
// anything else from the network as usual. A request that bypasses the caches (the page's
// second try after a bad copy) goes to the host, and a good answer replaces what was kept.
self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin)
    return;
  event.respondWith((async () => {
    const cache = await kept();
    const page = request.mode === 'navigate' &&
      url.pathname === new URL('./', self.location).pathname;
    const fresh = request.cache === 'reload' || request.cache === 'no-store';
    if (!fresh) {
      const copy = page ? await cache.match('./') : await cache.match(request, {ignoreSearch: true});
      if (copy)
        return copy;
    }
    const response = await fetch(request);
    const name = url.origin + url.pathname;
    if (!page && OURS.has(name) && await keepable(name, response))
      await cache.put(name, response.clone());
    return response;
  })());
});
