// The mine-hit flash keeps its length on every screen: at
// devicePixelRatio 1, 2 and 3 and with the CPU throttled four times, the
// sweep's tones run from the first to the silence after the last within a
// frame of the headless runner's length, and the flash is seen (frames
// are shown while it runs). The moments are those the page was given the
// tones and frames by the game. The four pages play side by side.
//   node flash_test.mjs BUILD_DIR SITE_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import {
  checks, findChromium, pagePoint, quietFlags, serveSite, settingsScript, sleep, stoneMiddle, stonesOf, toMainScreen,
} from './site.mjs';

const [build, site] = process.argv.slice(2).map((d) => path.resolve(d));
const Frame = 1000 / 70;
const FirstSweepHz = (257 * 257) % 65536, LastSweepHz = (300 * 300) % 65536;
// 10 x 10 x 1 at 8 %: mines on the first layer.
const Settings = ['10', '10', '1', '8', '2.', '1.'];
const ToGame = 'wait 10.5\nkey enter\nwait 3\nclick 160 100\nwait 2\n';

// From the sweep's first tone to the silence after its last: [ms, Hz] pairs.
function flashLength(tones) {
  const first = tones.findIndex((t) => t[1] === FirstSweepHz);
  const last = tones.findIndex((t, i) => i > first && t[1] === LastSweepHz);
  const silence = tones.find((t, i) => i > last && t[1] === 0);
  if (first < 0 || last < 0 || !silence) throw new Error('no sweep of the flash among the tones');
  return [tones[first][0], silence[0]];
}

// The flash's length in the headless runner (its modelled time): a mine of
// its first board clicked.
function runnerFlash() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tiefgrab-flash-'));
  fs.copyFileSync(path.join(build, 'KWB.PIC'), path.join(dir, 'KWB.PIC'));
  const run = (script) => {
    fs.writeFileSync(path.join(dir, 'KWB.DAT'), Settings.map((l) => `${l}\r\n`).join(''));
    fs.writeFileSync(path.join(dir, 'script.txt'), script);
    spawnSync(path.join(build, 'tiefgrab-headless'), ['script.txt'], { cwd: dir });
  };
  run(`${ToGame}state s.json\n`);
  const [mine] = stonesOf(JSON.parse(fs.readFileSync(path.join(dir, 's.json'))), (v) => v === 27);
  run(`${ToGame}click ${stoneMiddle(...mine).join(' ')}\nwait 2\nsound sound.txt\n`);
  const tones = fs.readFileSync(path.join(dir, 'sound.txt'), 'utf8').trim().split('\n').map((l) => l.split(' ').map(Number));
  fs.rmSync(dir, { recursive: true, force: true });
  const [from, to] = flashLength(tones);
  return to - from;
}
const modelled = runnerFlash();
const cases = [
  { name: 'devicePixelRatio 1, 960 x 746', width: 960, height: 746, dpr: 1 },
  { name: 'devicePixelRatio 2, 1920 x 1080', width: 1920, height: 1080, dpr: 2 },
  { name: 'devicePixelRatio 3, 1920 x 1080', width: 1920, height: 1080, dpr: 3 },
  { name: 'devicePixelRatio 2, 1920 x 1080, CPU 4 x slower', width: 1920, height: 1080, dpr: 2, throttle: 4 },
];

const server = await serveSite(site);
const browser = await chromium.launch({ executablePath: findChromium(), args: quietFlags });
const { check, finish } = checks();

async function flash(c) {
  const context = await browser.newContext({ viewport: { width: c.width, height: c.height }, deviceScaleFactor: c.dpr });
  try {
    await context.addInitScript(settingsScript(Settings));
    const page = await context.newPage();
    page.on('pageerror', (e) => check(false, `${c.name}: no page error (${e.message})`));
    await page.goto(server.url);
    await page.waitForFunction(() => window.tiefgrab !== undefined);
    await toMainScreen(page);
    const [mine] = stonesOf(await page.evaluate(() => window.tiefgrab.state()), (v) => v === 27);
    await page.mouse.move(...(await pagePoint(page, ...stoneMiddle(...mine))));
    if (c.throttle) {
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: c.throttle });
    }
    await sleep(500);
    const clicked = await page.evaluate(() => performance.now());
    await page.mouse.down();
    await page.mouse.up();
    await sleep(2500);
    const tones = (await page.evaluate(() => window.tiefgrab.tones())).filter((t) => t[0] >= clicked);
    const frames = await page.evaluate(() => window.tiefgrab.frames());
    const [from, to] = flashLength(tones);
    const length = to - from;
    const shown = frames.filter((t) => t > from && t < to).length;
    check(Math.abs(length - modelled) <= Frame && shown >= 3,
      `${c.name}: the flash took ${length.toFixed(1)} ms (the runner's ${modelled} ms, within a frame), ` +
      `${shown} frames shown`);
  } finally {
    await context.close();
  }
}

await finish(async () => {
  await Promise.all(cases.map(flash));
}, () => browser.close(), () => server.close());
