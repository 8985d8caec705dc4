// The game's web page in Debian's Chromium, driven like a person.
//   node web_test.mjs SITE_DIR WORK_DIR STEPS_FILE
// 1. The timeline (STEPS_FILE, one "seconds action a b" a line): shots of
//    the canvas as WORK/web/NAME.png, the tones the speaker was given as
//    WORK/web/tones.txt (Hz a line), the files the page kept afterwards as
//    WORK/web/KWB.DAT and KWB.Hai, the exit code in WORK/web/exit.txt.
// 2. In a new profile: a second tab refused, the mine percentage raised in
//    the options dialog, then the tab closed: the files kept on closing go
//    to WORK/close/.
// 3. The next visit there starts with the kept settings, and a reload in
//    the middle of a game keeps both files whole.
// Prints what it checks; exits 1 when a check of its own fails (the
// pictures and files are compared by web_test.sh).
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { findChromium, quietFlags, serveSite } from './site.mjs';

const [site, work, stepsFile] = process.argv.slice(2);
let failed = false;
const check = (ok, what) => {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failed = true;
};

const server = await serveSite(site);
const url = server.url;

const browser = await chromium.launch({ executablePath: findChromium(), args: quietFlags });

// A page with the canvas shown at 960 x 720, the size of the runner's
// pictures.
async function openPage(context) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.setViewportSize({ width: 960, height: 720 + 26 });
  await page.goto(url);
  await page.waitForFunction(() => window.tiefgrab !== undefined);
  const start = Date.now();
  const box = await page.locator('#screen').boundingBox();
  if (box.width !== 960 || box.height !== 720) throw new Error(`the canvas is ${box.width} x ${box.height}, not 960 x 720`);
  return { page, start };
}

// A point of the 320 x 200 screen on the canvas, as the window test aims.
const at = (x, y) => [x * 3 + 1, Math.floor((y * 36 + 18) / 10)];
async function act(page, what, a, b) {
  if (what === 'key') await page.keyboard.press(a === 'Return' ? 'Enter' : a);
  else if (what === 'click' || what === 'rclick') {
    const [x, y] = at(Number(a), Number(b));
    await page.mouse.move(x, y);
    await page.waitForTimeout(100);
    await page.mouse.click(x, y, { button: what === 'rclick' ? 'right' : 'left' });
  }
}
const sleepUntil = async (page, start, seconds) => {
  const left = start + seconds * 1000 - Date.now();
  if (left > 0) await page.waitForTimeout(left);
};
const files = (page) => page.evaluate(() => window.tiefgrab.files());
const writeFiles = (kept, dir) => {
  for (const [name, b64] of Object.entries(kept)) fs.writeFileSync(path.join(dir, name), Buffer.from(b64, 'base64'));
};
// Past the notice, through the intro, to the main screen.
async function toMainScreen(page, start) {
  await sleepUntil(page, start, 11);
  await act(page, 'key', 'Return');
  await sleepUntil(page, start, 14);
  await act(page, 'click', 160, 100);
  await sleepUntil(page, start, 16);
}

try {
  // 1. The timeline.
  const steps = fs.readFileSync(stepsFile, 'utf8').trim().split('\n').map((l) => l.trim().split(/\s+/));
  const dir = path.join(work, 'web');
  fs.mkdirSync(dir, { recursive: true });
  const context = await browser.newContext();
  const { page, start } = await openPage(context);
  for (const [seconds, what, a, b] of steps) {
    await sleepUntil(page, start, Number(seconds));
    if (what === 'shot') await page.locator('#screen').screenshot({ path: path.join(dir, `${a}.png`) });
    if (what === 'shot' && a === 'main')
      check(await page.evaluate(() => window.tiefgrab.sound) === 'running', 'the melody sounds on the main screen');
    else await act(page, what, a, b);
  }
  await page.waitForFunction(() => window.tiefgrab.exited, null, { timeout: 15000 });
  fs.writeFileSync(path.join(dir, 'tones.txt'), (await page.evaluate(() => window.tiefgrab.tones())).map((t) => t[1]).join('\n') + '\n');
  fs.writeFileSync(path.join(dir, 'exit.txt'), `${await page.evaluate(() => window.tiefgrab.exitCode)}\n`);
  const kept = await files(page);
  check('KWB.DAT' in kept && 'KWB.Hai' in kept, 'the page kept KWB.DAT and KWB.Hai after the game');
  writeFiles(kept, dir);
  await page.close();

  await context.close();

  // 2. A tab closed in the options dialog after the percentage's "+", in a
  //    new profile: the files kept on closing go to WORK/close/.
  const closeDir = path.join(work, 'close');
  fs.mkdirSync(closeDir, { recursive: true });
  const fresh = await browser.newContext();
  const percent = async (p) => (await p.evaluate(() => window.tiefgrab.state())).MinePercent;
  const closing = await openPage(fresh);
  await toMainScreen(closing.page, closing.start);
  // A second tab meanwhile is told that the game runs already, and ends
  // (after a key) without touching the files.
  const before = await files(closing.page);
  const second = await openPage(fresh);
  await second.page.waitForTimeout(1500);
  await second.page.keyboard.press('Enter');
  await second.page.waitForFunction(() => window.tiefgrab.exited, null, { timeout: 15000 });
  check(await second.page.evaluate(() => window.tiefgrab.exitCode) === 0, 'a second tab ends with 0');
  check(JSON.stringify(await files(second.page)) === JSON.stringify(before), 'a second tab leaves the files alone');
  await second.page.close();
  await act(closing.page, 'rclick', 100, 70);
  await closing.page.waitForTimeout(500);
  await act(closing.page, 'click', 260, 170);
  await closing.page.waitForTimeout(1500);
  await act(closing.page, 'click', 158, 128);
  await closing.page.waitForTimeout(1000);
  check(await percent(closing.page) === 2, `the options show 2 % (${await percent(closing.page)} %)`);
  await closing.page.close();

  // 3. The next visit in that profile starts with the kept settings; a
  //    reload in a game keeps both files whole.
  const again = await openPage(fresh);
  const closedKept = await files(again.page);
  writeFiles(closedKept, closeDir);
  await toMainScreen(again.page, again.start);
  check(await percent(again.page) === 2, `the next visit plays with the kept 2 % (${await percent(again.page)} %)`);
  await act(again.page, 'rclick', 100, 70);
  await again.page.waitForTimeout(500);
  check((await again.page.evaluate(() => window.tiefgrab.state())).MarkCount === 1, 'a mark in the game');
  await again.page.reload();
  await again.page.waitForFunction(() => window.tiefgrab !== undefined);
  const reloadStart = Date.now();
  await again.page.waitForTimeout(1000);
  const afterReload = await files(again.page);
  check(afterReload['KWB.DAT'] === closedKept['KWB.DAT'], 'after a reload in a game KWB.DAT is whole and the same');
  check(afterReload['KWB.Hai'] === closedKept['KWB.Hai'], 'after a reload in a game KWB.Hai is whole and the same');
  await toMainScreen(again.page, reloadStart);
  check(await percent(again.page) === 2, `the reloaded page plays with the kept 2 % (${await percent(again.page)} %)`);
  await fresh.close();
} catch (e) {
  console.log(`FAILED: ${e.stack || e}`);
  failed = true;
}
await browser.close();
server.close();
process.exit(failed ? 1 : 0);
