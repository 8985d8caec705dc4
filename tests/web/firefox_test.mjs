// The game's web page in Debian's Firefox ESR, driven through WebDriver
// BiDi like a person:
// 1. The timeline, as in Chromium (WORK/firefox/: the shots, tones.txt,
//    KWB.DAT, KWB.Hai, exit.txt; web_test.sh compares them with the
//    runner's), and the game's end without a page error.
// 2. A new page plays to the main screen; while another tab is in front,
//    the sound is off and the game's clock goes on; back in front, the
//    melody sounds again.
//   node firefox_test.mjs SITE_DIR WORK_DIR STEPS_FILE
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { checks, findFirefox, playTimeline, serveSite, sleep, toMainScreen, waitFor } from './site.mjs';

const [site, work, stepsFile] = process.argv.slice(2);
const { check, finish } = checks('Firefox: ');

const server = await serveSite(site);
const browser = await puppeteer.launch({
  browser: 'firefox',
  executablePath: findFirefox(),
  headless: true,
  protocol: 'webDriverBiDi',
  // Sound without a click first, as the tests' Chromium is told too, and
  // Firefox's own sound device where the machine has none.
  extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0,
    'media.cubeb.force_mock_context': true },
});

async function openPage() {
  const page = await browser.newPage();
  page.on('pageerror', (e) => check(false, `no page error (${e.message || e})`));
  await page.setViewport({ width: 960, height: 746 });
  await page.goto(server.url);
  await waitFor(page, () => window.tiefgrab !== undefined);
  return { page, start: Date.now() };
}

await finish(async () => {
  const timeline = await openPage();
  await playTimeline(timeline.page, timeline.start, stepsFile, path.join(work, 'firefox'), check);
  await sleep(1000);  // a page error at the end would come now
  await timeline.page.close();

  const { page } = await openPage();
  await toMainScreen(page);
  check(await page.evaluate(() => window.tiefgrab.sound) === 'running', 'the melody sounds on the main screen');
  const asked = async () => (await page.evaluate(() => window.tiefgrab.tones())).length;
  const before = await asked();
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(3000);
  check(await page.evaluate(() => document.hidden), 'the game\'s tab is hidden behind another');
  check(await page.evaluate(() => window.tiefgrab.sound) === 'suspended', 'no sound while the tab is hidden');
  check(await asked() > before, 'the melody goes on while the tab is hidden');
  await page.bringToFront();
  await sleep(2000);
  check(await page.evaluate(() => window.tiefgrab.sound) === 'running', 'the melody sounds again in front');
  await other.close();
  await page.close();
}, () => browser.close(), () => server.close());
