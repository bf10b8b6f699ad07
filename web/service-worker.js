// The page offline: its files kept in a cache named after the build (a hash
// of the files, written in by cmake/service-worker.cmake), served from there
// first. A new build's worker fills its own cache and waits until no tab of
// the old build is open, since an old page must not start a decompile worker
// from the new build's scripts; once active it drops every other cache.
const CACHE = 'tavilorn-@BUILD_HASH@';
const FILES = '@SITE_FILES@'.split(' ');

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(['./', ...FILES])));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    caches
      .open(CACHE)
      .then((cache) => cache.match(event.request))
      .then((kept) => kept ?? fetch(event.request)),
  );
});
