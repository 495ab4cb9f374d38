// Keeps the page's files, so that a second visit starts without the
// network. Each release (and commit) has a cache of its own name, filled
// whole when its worker installs; the worker that takes over deletes the
// page's other caches, so one release's files are never mixed with
// another's. Files are served from the cache alone: a refresh in the
// background could mix two releases' files, and a new release comes with a
// new worker anyway (the browser fetches this file afresh at each visit).
const cachePrefix = 'birthday-intro ';
const cacheName = `${cachePrefix}@INTRO_VERSION@ @INTRO_COMMIT@`;
const files = [@CACHED_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Past the browser's own cache; a failed response fails the whole.
    await cache.addAll(files.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(cachePrefix) && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    // The page's address carries the run's choices (?port=2): still the page.
    const kept = await cache.match(request, { ignoreSearch: true, ignoreVary: true });
    return kept ?? fetch(request);
  })());
});
