// The game's web page in Debian's Chromium, driven like a person.
//   node web_test.mjs SITE_DIR WORK_DIR STEPS_FILE
// 1. The timeline (STEPS_FILE, one "seconds action a b" a line): shots of
//    the canvas as WORK/web/NAME.png, the tones the speaker was given as
//    WORK/web/tones.txt (Hz a line), the files the page kept afterwards as
//    WORK/web/KWB.DAT and KWB.Hai, the exit code in WORK/web/exit.txt; the
//    recording saved with the page's button as WORK/web/recording.tgr and
//    the speaker's changes on its clock as WORK/web/speaker.txt.
// 2. In a new profile: a second tab refused (in the words for a tab), the
//    mine percentage raised in the options dialog, then the tab closed:
//    the files kept on closing go to WORK/close/.
// 3. The next visit there starts with the kept settings, and a reload in
//    the middle of a game keeps both files whole.
// 4. In a new profile the recording WORK/headless/recording.tgr opened with
//    the page's button plays: shots as WORK/page-replay/NAME.png; a key
//    ends it, and it keeps no file.
// Prints what it checks; exits 1 when a check of its own fails (the
// pictures and files are compared by web_test.sh).
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { act, checks, findChromium, playTimeline, quietFlags, serveSite, sleep, toMainScreen, waitFor } from './site.mjs';

const [site, work, stepsFile] = process.argv.slice(2);
const { check, finish } = checks();

const server = await serveSite(site);
const url = server.url;

const browser = await chromium.launch({ executablePath: findChromium(), args: quietFlags });

// A page with the canvas shown at 960 x 720, the size of the runner's
// pictures.
async function openPage(context) {
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no page error (${e.message})`));
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  await page.setViewportSize({ width: 960, height: 720 + 26 });
  await page.goto(url);
  await page.waitForFunction(() => window.tiefgrab !== undefined);
  const start = Date.now();
  const box = await page.locator('#screen').boundingBox();
  if (box.width !== 960 || box.height !== 720) throw new Error(`the canvas is ${box.width} x ${box.height}, not 960 x 720`);
  return { page, start, lines };
}

const files = (page) => page.evaluate(() => window.tiefgrab.files());
const writeFiles = (kept, dir) => {
  for (const [name, b64] of Object.entries(kept)) fs.writeFileSync(path.join(dir, name), Buffer.from(b64, 'base64'));
};

await finish(async () => {
  // 1. The timeline.
  const context = await browser.newContext();
  const { page, start } = await openPage(context);
  const dir = path.join(work, 'web');
  await playTimeline(page, start, stepsFile, dir, check);
  fs.writeFileSync(path.join(dir, 'speaker.txt'), await page.evaluate(() => window.tiefgrab.speaker()));
  // The player saves the recording a while after the end (the speaker's
  // stream would have closed by then).
  await page.waitForTimeout(2500);
  check(await page.locator('#save').isVisible(), 'the page offers the recording once the game has ended');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  check(/^tiefgrab-.*\.tgr$/.test(download.suggestedFilename()), `the recording's name ${download.suggestedFilename()}`);
  await download.saveAs(path.join(dir, 'recording.tgr'));
  await page.close();

  await context.close();

  // 2. A tab closed in the options dialog after the percentage's "+", in a
  //    new profile: the files kept on closing go to WORK/close/.
  const closeDir = path.join(work, 'close');
  fs.mkdirSync(closeDir, { recursive: true });
  const fresh = await browser.newContext();
  const percent = async (p) => (await p.evaluate(() => window.tiefgrab.state())).MinePercent;
  const closing = await openPage(fresh);
  await toMainScreen(closing.page);
  // A second tab meanwhile is told that the game runs already, and ends
  // (after a key) without touching the files.
  const before = await files(closing.page);
  const second = await openPage(fresh);
  await second.page.waitForTimeout(1500);
  await second.page.keyboard.press('Enter');
  await second.page.waitForFunction(() => window.tiefgrab.exited, null, { timeout: 15000 });
  check(await second.page.evaluate(() => window.tiefgrab.exitCode) === 0, 'a second tab ends with 0');
  check(second.lines.includes('Tiefgrab läuft schon in einem anderen Fenster oder Tab dieses Browsers.'),
    'a second tab says that the game runs in another window or tab');
  check(JSON.stringify(await files(second.page)) === JSON.stringify(before), 'a second tab leaves the files alone');
  await second.page.close();
  await act(closing.page, 'rclick', 100, 70);
  await closing.page.waitForTimeout(500);
  // A button held while the page lost the focus and let go elsewhere: the
  // next click counts.
  await closing.page.evaluate(() => {
    Page.buttons([300, 30], 1);
    window.dispatchEvent(new Event('blur'));
  });
  await closing.page.waitForTimeout(300);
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
  await toMainScreen(again.page);
  check(await percent(again.page) === 2, `the next visit plays with the kept 2 % (${await percent(again.page)} %)`);
  await act(again.page, 'rclick', 100, 70);
  await again.page.waitForTimeout(500);
  check((await again.page.evaluate(() => window.tiefgrab.state())).MarkCount === 1, 'a mark in the game');
  await again.page.reload();
  await again.page.waitForFunction(() => window.tiefgrab !== undefined);
  await again.page.waitForTimeout(1000);
  const afterReload = await files(again.page);
  for (const name of ['KWB.DAT', 'KWB.Hai'])
    check(name in closedKept && afterReload[name] === closedKept[name], `after a reload in a game ${name} is whole and the same`);
  await toMainScreen(again.page);
  check(await percent(again.page) === 2, `the reloaded page plays with the kept 2 % (${await percent(again.page)} %)`);
  await fresh.close();

  // 4. A recording of the runner's opened in the page plays there.
  const replayDir = path.join(work, 'page-replay');
  fs.mkdirSync(replayDir, { recursive: true });
  const viewer = await browser.newContext();
  const watching = await openPage(viewer);
  await watching.page.setInputFiles('#replay-file', path.join(work, 'headless', 'recording.tgr'));
  await watching.page.waitForFunction(() => window.tiefgrab !== undefined && window.tiefgrab.replaying);
  const replayStart = Date.now();
  check(await watching.page.locator('#notice').textContent() === 'Eine Aufnahme läuft: eine Taste beendet sie.',
    'the page says that a replay plays');
  const steps = fs.readFileSync(stepsFile, 'utf8').trim().split('\n').map((l) => l.trim().split(/\s+/));
  for (const [seconds, what, a] of steps) {
    if (what !== 'shot' || Number(seconds) > 22) continue;
    await sleep(replayStart + Number(seconds) * 1000 - Date.now());
    await watching.page.locator('#screen').screenshot({ path: path.join(replayDir, `${a}.png`) });
  }
  check(!(await watching.page.evaluate(() => window.tiefgrab.exited)), 'the replay plays on until a key');
  await act(watching.page, 'key', 'x');
  await waitFor(watching.page, () => window.tiefgrab.exited, 5000);
  check(await watching.page.evaluate(() => window.tiefgrab.exitCode) === 0, 'a key ends the replay with 0');
  check(await watching.page.locator('#notice').textContent() === '', 'the page no longer says that a replay plays');
  check(Object.keys(await files(watching.page)).length === 0, 'a replay keeps no file');
  check(!(await watching.page.locator('#save').isVisible()), 'a replay offers no recording of itself');
  await viewer.close();
}, () => browser.close(), () => server.close());
