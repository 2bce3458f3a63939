// Keeps the game's files so that it starts and plays offline after the first visit. The
// version names the build: a new build brings a new cache and the old one goes.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'zorbel-' + VERSION;
const SERVED = [@FILES@];
// The page and what its head loads before this worker controls it; the program and its art
// are kept as the page fetches them through this worker (it waits for it on a first visit),
// so each is downloaded once, and only the art scale this screen needs.
const CORE = SERVED.filter((f) => !/zorbel/.test(f));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(CORE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('zorbel-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// What this worker is fetching now, by file.
const fetching = new Map();
const pathOf = (url) => './' + new URL(url, self.location.href).pathname.split('/').pop();

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((c) => c.match(req, { ignoreSearch: true }).then((hit) => {
    if (hit) return hit;
    const path = pathOf(req.url);
    const got = fetch(req);
    if (SERVED.includes(path)) {
      // Kept while the page reads it (the copy is taken before the page gets the body).
      const kept = got.then((res) => (res.ok ? c.put(req, res.clone()) : undefined)).catch(() => undefined);
      fetching.set(path, kept);
      kept.then(() => fetching.delete(path));
      event.waitUntil(kept);
    }
    return got;
  })));
});
