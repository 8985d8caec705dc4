// The page's files kept in the browser, so that the game starts without a
// network after the first visit. A build's files are kept under the name
// of that build (its version below, made from the files), so that a new
// build's worker takes them all anew and drops the old ones.
const Version = 'tiefgrab-@SITE_VERSION@';
const Files = ['./', 'index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest',
  'icon-192.png', 'icon-512.png', 'favicon.png'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(Version).then((c) => c.addAll(Files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('tiefgrab-') && n !== Version)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The kept file where there is one, else the network's.
self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET') return;
  e.respondWith(caches.open(Version)
    .then((c) => c.match(e.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(e.request)));
});
