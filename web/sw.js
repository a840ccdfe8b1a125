// The service worker: the page, the game and its content come from this cache, so that an
// installed game starts with no network. Each build names its own cache (the version below is
// written by the build from its files), and drops the caches of older builds.
'use strict';
const version = '@VERSION@';
const cacheName = 'autogun-' + version;
const files = ['./', 'index.html', 'page.js', 'autogun.js', 'autogun.wasm', 'content.zip', 'manifest.webmanifest',
               'icons/192.png', 'icons/512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((c) => c.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('autogun-') && n !== cacheName).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The cache first: these files change only with a new build, which brings a new worker.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cacheName)
    .then((c) => c.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
