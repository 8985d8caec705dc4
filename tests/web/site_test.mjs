// What a visitor's browser gets from the built site and scripts/serve-web:
// 1. Every file of the game gzip-compressed where the browser takes it
//    (with its type and Vary), as it is where it does not; nothing outside
//    the folder.
// 2. An installable page: a description, a manifest with the game's icons
//    at 192 and 512 pixels, a favicon; it loads without an error or a
//    failed request, nothing on it moves once it is shown, and axe finds
//    nothing to mend.
// 3. After the first visit the game starts without the server; a new
//    build's service worker takes the new files and drops the old ones.
//   node site_test.mjs SITE_DIR
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';
import { checks, findChromium, quietFlags, serveSite, sleep, waitFor } from './site.mjs';

const [site] = process.argv.slice(2);
const { check, finish } = checks('site: ');
const require = createRequire(import.meta.url);
const browser = await chromium.launch({ executablePath: findChromium(), args: quietFlags });
const servers = [];
const serve = async (dir) => {
  const s = await serveSite(dir);
  servers.push(s);
  return s;
};

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
}

async function compression(url) {
  const types = {
    '': 'text/html', 'index.js': 'text/javascript', 'index.wasm': 'application/wasm',
    'index.data': 'application/octet-stream', 'sw.js': 'text/javascript', 'manifest.webmanifest': 'application/manifest+json',
  };
  for (const [name, type] of Object.entries(types)) {
    const file = fs.readFileSync(path.join(site, name || 'index.html'));
    const gz = await get(url + name, { 'Accept-Encoding': 'gzip, deflate, br' });
    const ok = gz.status === 200 && gz.headers['content-encoding'] === 'gzip' &&
      /Accept-Encoding/.test(gz.headers.vary || '') && gz.headers['content-type'].startsWith(type) &&
      zlib.gunzipSync(gz.body).equals(file) && gz.body.length < file.length;
    const plain = await get(url + name);
    check(ok && plain.status === 200 && !plain.headers['content-encoding'] && plain.body.equals(file),
      `${name || 'index.html'}: ${gz.body.length} bytes gzip (${file.length} plain), ${gz.headers['content-type']}`);
  }
  const png = await get(`${url}icon-192.png`, { 'Accept-Encoding': 'gzip' });
  check(png.status === 200 && png.headers['content-type'] === 'image/png' && !png.headers['content-encoding'],
    'a picture goes as it is');
  check((await get(`${url}%2e%2e/%2e%2e/CMakeLists.txt`)).status === 404, 'nothing outside the folder');
}

const pngSize = (b) => [b.readUInt32BE(16), b.readUInt32BE(20)];

async function installable(url) {
  const html = (await get(url)).body.toString();
  const description = html.match(/<meta name="description" content="([^"]+)">/);
  check(description && description[1].length > 50, 'the page has a description');
  const manifestHref = html.match(/<link rel="manifest" href="([^"]+)">/);
  const manifest = JSON.parse((await get(url + manifestHref[1])).body);
  check(manifest.name === 'Tiefgrab' && manifest.start_url && manifest.display, 'the manifest names the game');
  for (const want of [192, 512]) {
    const icon = manifest.icons.find((i) => i.sizes === `${want}x${want}`);
    const image = icon && await get(url + icon.src);
    check(image && image.status === 200 && pngSize(image.body).join() === `${want},${want}`,
      `the manifest's ${want} x ${want} icon`);
  }
  const favicon = html.match(/<link rel="icon"[^>]* href="([^"]+)">/);
  check(favicon && (await get(url + favicon[1])).status === 200, 'the favicon');

  const context = await browser.newContext({ viewport: { width: 1280, height: 746 } });
  await context.addInitScript(() => {
    window.layoutShift = 0;
    new PerformanceObserver((l) => { for (const e of l.getEntries()) window.layoutShift += e.value; })
      .observe({ type: 'layout-shift', buffered: true });
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`${r.status()} ${r.url()}`); });
  page.on('requestfailed', (r) => problems.push(`failed: ${r.url()}`));
  await page.goto(url);
  await waitFor(page, () => window.tiefgrab !== undefined);
  await sleep(1500);
  check(problems.length === 0, `the page loads without an error (${problems.join('; ')})`);
  const shift = await page.evaluate(() => window.layoutShift);
  check(shift < 0.01, `nothing moves as the game starts (layout shift ${shift.toFixed(3)})`);
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  const found = await page.evaluate(async () => (await window.axe.run()).violations.map((v) => `${v.id}: ${v.help}`));
  check(found.length === 0, `axe finds nothing to mend${found.length ? ` (${found.join('; ')})` : ''}`);
  await context.close();
}

async function offline() {
  // A copy of the site: the test makes a build of its own out of it.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'tiefgrab-site-'));
  fs.cpSync(site, copy, { recursive: true });
  let server = await serve(copy);
  const port = new URL(server.url).port;
  const context = await browser.newContext();
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  await page.goto(server.url);
  await waitFor(page, () => navigator.serviceWorker.controller !== null);
  const kept = await page.evaluate(() => caches.keys());
  check(kept.length === 1, `the first visit keeps the files (${kept})`);
  server.close();
  await sleep(500);
  lines.length = 0;
  await page.reload();
  await waitFor(page, () => window.tiefgrab !== undefined);
  await sleep(1500);
  check(lines.some((l) => l.startsWith('Tiefgrab - ')), 'without the server the game starts from what was kept');
  check(await page.evaluate(() => document.getElementById('message').hidden), 'and says no failure');

  // A new build on the same address: another page and another version.
  const retitle = (name, from, to) => {
    const file = path.join(copy, name);
    fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace(from, to));
    fs.writeFileSync(`${file}.gz`, zlib.gzipSync(fs.readFileSync(file)));
  };
  retitle('index.html', '<title>Tiefgrab</title>', '<title>Tiefgrab, neu gebaut</title>');
  retitle('sw.js', /tiefgrab-[0-9a-f]+/, 'tiefgrab-0123456789abcdef');
  server = await serveSite(copy, port);
  servers.push(server);
  await page.reload();  // the new worker takes the new files meanwhile
  await waitFor(page, async () => (await caches.keys()).join() === 'tiefgrab-0123456789abcdef', 10000);
  await page.reload();
  check(await page.title() === 'Tiefgrab, neu gebaut', 'a new build\'s page is taken');
  check((await page.evaluate(() => caches.keys())).join() === 'tiefgrab-0123456789abcdef', 'the old build\'s files are dropped');
  await context.close();
  fs.rmSync(copy, { recursive: true, force: true });
}

await finish(async () => {
  const { url } = await serve(site);
  await compression(url);
  await installable(url);
  await offline();
}, () => browser.close(), () => servers.forEach((s) => s.close()));
