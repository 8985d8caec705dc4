// What the web page's test and benchmark share: the built site served on a
// port of the loopback, and the Chromium to drive.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the folder; extra(req, res) may answer a request first (true).
export async function serveSite(site, extra = () => false) {
  const root = path.resolve(site);
  const server = http.createServer((req, res) => {
    if (extra(req, res)) return;
    const name = req.url === '/' ? 'index.html' : decodeURIComponent(req.url.split('?')[0]).replace(/^\/+/, '');
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) return res.writeHead(403).end();
    fs.readFile(file, (err, data) => {
      if (err) return res.writeHead(404).end();
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// Chromium from the setting TIEFGRAB_CHROMIUM or from PATH.
export function findChromium() {
  if (process.env.TIEFGRAB_CHROMIUM) return process.env.TIEFGRAB_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':'))
    for (const n of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir, n);
      if (fs.existsSync(p)) return p;
    }
  throw new Error('no chromium on PATH (or set TIEFGRAB_CHROMIUM)');
}

// Flags for a browser on a machine without a network to ask.
export const quietFlags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
