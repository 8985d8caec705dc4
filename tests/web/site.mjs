// What the web page's tests and benchmark share: the built site served on
// a port of the loopback, the browsers to drive, and the ways through the
// game a person takes.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const serveWeb = fileURLToPath(new URL('../../scripts/serve-web', import.meta.url));

// Serves the folder with the project's own server (scripts/serve-web) on
// the loopback, on a free port or the one given.
export async function serveSite(site, port = 0) {
  const server = spawn('python3', [serveWeb, String(port), path.resolve(site)], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve(m[0]);
    });
    server.on('exit', (code) => reject(new Error(`scripts/serve-web ended with ${code}`)));
  });
  return { url, close: () => server.kill() };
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

// Firefox ESR from the setting TIEFGRAB_FIREFOX or Debian's place.
export function findFirefox() {
  if (process.env.TIEFGRAB_FIREFOX) return process.env.TIEFGRAB_FIREFOX;
  for (const p of ['/usr/bin/firefox-esr', '/usr/bin/firefox']) if (fs.existsSync(p)) return p;
  throw new Error('no firefox-esr (or set TIEFGRAB_FIREFOX)');
}

// Flags for a browser on a machine without a network to ask.
export const quietFlags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];

// Settings a test starts with: KWB.DAT kept in the page's storage before
// the game reads it (CR LF lines, as the game writes them).
export const StorePrefix = 'tiefgrab/';
export function settingsScript(lines) {
  const b64 = Buffer.from(lines.map((l) => `${l}\r\n`).join('')).toString('base64');
  return `if (localStorage.getItem('${StorePrefix}KWB.DAT') === null) localStorage.setItem('${StorePrefix}KWB.DAT', '${b64}');`;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Where the game's screen point (x, y) is on the page, at the pixel's middle.
export async function pagePoint(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return [b.left, b.top, b.width, b.height];
  });
  return [r[0] + ((x + 0.5) * r[2]) / 320, r[1] + ((y + 0.5) * r[3]) / 200];
}

// The middle of stone (x, y) of the shown layer.
export const stoneMiddle = (x, y) => [20 * x - 3, 14 * y];

// The stones of the shown layer (view along z, at the start) whose cube
// value passes test: [x, y] pairs.
export function stonesOf(state, test) {
  const out = [];
  const z = state.CurrentLayer;
  for (let y = 1; y <= state.DimY; y++)
    for (let x = 1; x <= state.DimX; x++) if (test(state.Cube[x + 12 * y + 144 * z])) out.push([x, y]);
  return out;
}

// Waits until fn() (run in the page) is true, for at most ms.
export async function waitFor(page, fn, ms = 15000, arg = undefined) {
  const end = Date.now() + ms;
  for (;;) {
    if (await page.evaluate(fn, arg)) return;
    if (Date.now() > end) throw new Error(`waited ${ms} ms in vain for ${fn}`);
    await sleep(50);
  }
}

// From a page just loaded, as a person goes: at "Taste drücken" a key
// (key()), three seconds into the intro a click (click()), then the main
// screen once the game has its highscores (the last step of its start).
export async function toMainScreen(page, key = () => page.keyboard.press('Enter'),
  click = async () => page.mouse.click(...(await pagePoint(page, 160, 100)))) {
  await waitFor(page, () => window.tiefgrab.lines().includes('Taste drücken ...'), 30000);
  await key();
  await waitFor(page, () => window.tiefgrab.state().Mode === 'graphics', 10000);
  await sleep(3000);
  await click();
  await waitFor(page, () => window.tiefgrab.state().HighscoreNames[0][0] !== '', 10000);
  await sleep(500);
}

// One action of the timeline (tests/window/timeline.sh) or of a test, on
// a page of Playwright or Puppeteer alike: a key, or a click of the left
// (click) or right button (rclick) at a point of the screen.
export async function act(page, what, a, b) {
  if (what === 'key') await page.keyboard.press(a === 'Return' ? 'Enter' : a);
  else if (what === 'click' || what === 'rclick') {
    const [x, y] = await pagePoint(page, Number(a), Number(b));
    await page.mouse.move(x, y);
    await sleep(100);
    await page.mouse.click(x, y, { button: what === 'rclick' ? 'right' : 'left' });
  }
}

// The timeline on a page loaded at start (Date.now()): shots of the canvas
// as DIR/NAME.png, the tones the speaker was given as DIR/tones.txt (Hz a
// line), the files the page kept afterwards as DIR/KWB.DAT and KWB.Hai,
// the exit code in DIR/exit.txt.
export async function playTimeline(page, start, stepsFile, dir, check) {
  const steps = fs.readFileSync(stepsFile, 'utf8').trim().split('\n').map((l) => l.trim().split(/\s+/));
  fs.mkdirSync(dir, { recursive: true });
  for (const [seconds, what, a, b] of steps) {
    await sleep(start + Number(seconds) * 1000 - Date.now());
    if (what === 'shot') {
      const clip = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };
      });
      await page.screenshot({ path: path.join(dir, `${a}.png`), clip });
      if (a === 'main')
        check(await page.evaluate(() => window.tiefgrab.sound) === 'running', 'the melody sounds on the main screen');
    } else {
      await act(page, what, a, b);
    }
  }
  await waitFor(page, () => window.tiefgrab.exited);
  const tones = await page.evaluate(() => window.tiefgrab.tones());
  fs.writeFileSync(path.join(dir, 'tones.txt'), tones.map((t) => t[1]).join('\n') + '\n');
  fs.writeFileSync(path.join(dir, 'exit.txt'), `${await page.evaluate(() => window.tiefgrab.exitCode)}\n`);
  const kept = await page.evaluate(() => window.tiefgrab.files());
  check('KWB.DAT' in kept && 'KWB.Hai' in kept, 'the page kept KWB.DAT and KWB.Hai after the game');
  for (const [name, b64] of Object.entries(kept)) fs.writeFileSync(path.join(dir, name), Buffer.from(b64, 'base64'));
}

// A test's checks: check(ok, what) prints and counts; finish(body,
// ...closers) runs the test, then what closes its browser and server, and
// exits 1 when a check failed (or the test broke off).
export function checks(prefix = '') {
  let failed = false;
  const check = (ok, what) => {
    console.log(`${ok ? 'ok' : 'FAILED'}: ${prefix}${what}`);
    if (!ok) failed = true;
  };
  const finish = async (body, ...closers) => {
    try {
      await body();
    } catch (e) {
      check(false, e.stack || e);
    }
    for (const close of closers) await close();
    process.exit(failed ? 1 : 0);
  };
  return { check, finish };
}
