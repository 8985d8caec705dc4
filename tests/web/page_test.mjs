// What the page itself does for the player, in Debian's Chromium, each in
// a profile of its own, side by side:
// 1. A game whose WebAssembly does not come says so on the page, in German.
// 2. Storage the browser refuses, and storage that is full, are said on
//    the page; what was kept before stays.
// 3. Tab leaves the canvas; F5 stays the browser's (the page leaves its
//    default alone), unless the player chose it as a layer key in the
//    options (then it changes the layer).
// Every page ends without a page error.
//   node page_test.mjs SITE_DIR
import { chromium } from 'playwright-core';
import {
  checks, findChromium, pagePoint, quietFlags, serveSite, settingsScript, sleep, StorePrefix, toMainScreen, waitFor,
} from './site.mjs';

const [site] = process.argv.slice(2);
const server = await serveSite(site);
const browser = await chromium.launch({ executablePath: findChromium(), args: quietFlags });
const { check, finish } = checks();
const Says = {
  NotLoaded: 'Tiefgrab konnte nicht geladen werden. Bitte die Seite neu laden.',
  NoStorage: 'Dieser Browser lässt die Seite nichts speichern: Einstellungen und Highscores gehen beim ' +
             'Schließen verloren.',
  StorageFull: 'Der Speicher des Browsers für diese Seite ist voll: Einstellungen und Highscores werden ' +
               'nicht gespeichert.',
  NotKept: (name) => `Der Speicher des Browsers für diese Seite ist voll: ${name} wurde nicht gespeichert.`,
};

// A profile of its own with a page of the game; errors are counted.
async function open(name, prepare = async () => {}) {
  const context = await browser.newContext({ viewport: { width: 960, height: 746 } });
  await prepare(context);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url);
  return { context, page, errors, name };
}
async function close(p) {
  check(p.errors.length === 0, `${p.name}: no page error${p.errors.length ? ` (${p.errors.join('; ')})` : ''}`);
  await p.context.close();
}
const visibleText = (page, id) => page.evaluate((i) => {
  const e = document.getElementById(i);
  return e && !e.hidden && e.offsetWidth > 0 ? e.textContent : null;
}, id);
const state = (page) => page.evaluate(() => window.tiefgrab.state());
const clickAt = async (page, x, y) => page.mouse.click(...(await pagePoint(page, x, y)));

async function wasmMissing() {
  const p = await open('no WebAssembly', (c) => c.route('**/index.wasm', (r) => r.fulfill({ status: 404 })));
  await sleep(3000);
  check(await visibleText(p.page, 'message') === Says.NotLoaded, 'a WebAssembly that did not come is said on the page');
  check(await visibleText(p.page, 'again') === 'Neu starten', '"Neu starten" is offered');
  p.errors.length = 0;  // the failed load is the browser's error here
  await close(p);
}

async function storageRefused() {
  // As a browser that blocks the site's data does: localStorage throws.
  const p = await open('storage refused', (c) => c.addInitScript(() => {
    Object.defineProperty(window, 'localStorage', {
      get() { throw new DOMException('The operation is insecure.', 'SecurityError'); },
    });
  }));
  await waitFor(p.page, () => window.tiefgrab !== undefined);
  await sleep(1000);
  check(await visibleText(p.page, 'notice') === Says.NoStorage, 'storage the browser refuses is said on the page');
  await toMainScreen(p.page);
  check((await state(p.page)).Mode === 'graphics', 'the game plays on without storage');
  await close(p);
}

async function storageFull() {
  const p = await open('storage full', (c) => c.addInitScript(settingsScript(['10', '10', '10', '3', '2.', '1.'])));
  await waitFor(p.page, () => window.tiefgrab !== undefined);
  const kept = await p.page.evaluate((prefix) => localStorage.getItem(`${prefix}KWB.DAT`), StorePrefix);
  // Fills the site's storage to the last character, then starts anew.
  await p.page.evaluate(() => {
    let n = 0;
    for (let size = 1 << 20; size >= 1; size >>= 1)
      for (;;) {
        try { localStorage.setItem(`filler-${n++}`, 'x'.repeat(size)); } catch { break; }
      }
  });
  await p.page.reload();
  await waitFor(p.page, () => window.tiefgrab !== undefined);
  await sleep(1000);
  check(await visibleText(p.page, 'notice') === Says.StorageFull, 'full storage is said on the page at the start');
  await toMainScreen(p.page);
  await p.page.keyboard.press('Escape');
  await sleep(800);
  await p.page.keyboard.press('Enter');
  await waitFor(p.page, () => window.tiefgrab.exited, 20000);
  check(await visibleText(p.page, 'notice') === Says.NotKept('KWB.Hai'), 'a file that found no room is named on the page');
  check(await p.page.evaluate((prefix) => localStorage.getItem(`${prefix}KWB.DAT`), StorePrefix) === kept,
    'the settings kept before are still there');
  await close(p);
}

async function keys() {
  const p = await open('keys');
  await waitFor(p.page, () => window.tiefgrab !== undefined);
  await p.page.focus('#screen');
  await p.page.keyboard.press('Tab');
  check(await p.page.evaluate(() => document.activeElement.id) === 'fullscreen', 'Tab leaves the canvas');
  await p.page.focus('#screen');
  await toMainScreen(p.page);
  // The page's own handler comes first; this one sees what it left.
  await p.page.evaluate(() => window.addEventListener('keydown', (e) => { window.leftToBrowser = !e.defaultPrevented; }));
  await p.page.keyboard.press('F5');
  check(await p.page.evaluate(() => window.leftToBrowser), 'F5 stays the browser\'s');
  // F5 chosen as the deeper layer key in the options: taken by the game.
  await clickAt(p.page, 260, 170);
  await sleep(1000);
  await clickAt(p.page, 124, 103);
  await waitFor(p.page, () => window.tiefgrab.keyUse === 2, 5000);  // the game waits for any key
  await p.page.keyboard.press('F5');
  await waitFor(p.page, () => window.tiefgrab.keyUse === 0, 5000);
  check(JSON.stringify((await state(p.page)).KeyDeeper) === '[0,63]', 'F5 is taken as a layer key in the options');
  await clickAt(p.page, 170, 18);
  await sleep(1000);
  await p.page.keyboard.press('F5');
  check(await p.page.evaluate(() => !window.leftToBrowser), 'a layer key F5 is not left to the browser');
  const deeper = await waitFor(p.page, () => window.tiefgrab.state().CurrentLayer === 2, 3000).then(() => true, () => false);
  check(deeper, 'a layer key F5 goes a layer deeper');
  await close(p);
}

await finish(async () => {
  await Promise.all([wasmMissing(), storageRefused(), storageFull(), keys()]);
}, () => browser.close(), () => server.close());
