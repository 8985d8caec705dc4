// The page on a touch screen (Chromium's touch emulation, a phone held
// across, devicePixelRatio 3), played to a highscore with the finger alone:
// a tap past "Taste drücken" and through the intro, a stone uncovered only
// when the finger lifts, a mine marked by a long press and one by a tap of
// two fingers, the layers changed with the bar's keys, the name typed into
// the page's field as a phone's keyboard sends it (input events without
// keys: "Jürgen Öß"), Return and Esc from the bar; axe finds nothing to
// mend in the bar and the field. Held upright, the phone is told that the
// game is larger across, and plays all the same.
//   node touch_test.mjs SITE_DIR
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';
import {
  checks, findChromium, pagePoint, quietFlags, serveSite, settingsScript, sleep, stoneMiddle, stonesOf, toMainScreen,
  waitFor,
} from './site.mjs';

const [site] = process.argv.slice(2);
const { check, finish } = checks('touch: ');
const server = await serveSite(site);
const browser = await chromium.launch({ executablePath: findChromium(), args: quietFlags });
const Name = 'Jürgen Öß';
const require = createRequire(import.meta.url);

async function phone(width, height) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  // 5 x 5 x 2 at 8 %: four mines on two layers.
  await context.addInitScript(settingsScript(['5', '5', '2', '8', '2.', '1.']));
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, `no page error (${e.message})`));
  await page.goto(server.url);
  await waitFor(page, () => window.tiefgrab !== undefined);
  const cdp = await context.newCDPSession(page);
  return { context, page, cdp };
}
const state = (page) => page.evaluate(() => window.tiefgrab.state());
// Whether the game's state passes test within ms (a busy machine is slow).
async function until(page, test, ms = 3000) {
  for (const end = Date.now() + ms; ;) {
    if (test(await state(page))) return true;
    if (Date.now() > end) return false;
    await sleep(50);
  }
}
const at = (page, x, y) => pagePoint(page, x, y);
const stone = (page, s) => pagePoint(page, ...stoneMiddle(...s));
const tapAt = async (page, [x, y]) => page.touchscreen.tap(x, y);
const tapButton = async (page, selector) => {
  const b = await page.locator(selector).boundingBox();
  await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
};
// Fingers down at points, held for ms, lifted; during(): what to check while they are down.
async function hold(cdp, points, ms, during = async () => {}) {
  await cdp.send('Input.dispatchTouchEvent', {
    type: 'touchStart', touchPoints: points.map(([x, y], id) => ({ x, y, id })),
  });
  await sleep(ms);
  await during();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}
const covered = (v) => v <= 27;
const at1 = (st, [x, y]) => st.Cube[x + 12 * y + 144 * st.CurrentLayer];
const markedAt = (st, [x, y]) => st.Marks[(x - 1) + 10 * (y - 1) + 100 * (st.CurrentLayer - 1)] !== 0;

async function playToHighscore() {
  const { page, cdp, context } = await phone(844, 390);
  // A tap ignored on the text screen would leave it there; in the intro,
  // the main screen would come only when the intro's ten seconds are up.
  let tapped = 0;
  await toMainScreen(page, async () => tapAt(page, await at(page, 160, 100)), async () => {
    await tapAt(page, await at(page, 160, 100));
    tapped = Date.now();
  });
  check(Date.now() - tapped < 5000, 'a tap answers "Taste drücken", a tap ends the intro');
  check(await page.evaluate(() => getComputedStyle(document.getElementById('keys')).display) !== 'none',
    'the bar has the game\'s keys');

  // A stone is uncovered when the finger lifts, not before.
  let st = await state(page);
  const [safe] = stonesOf(st, (v) => v > 0 && v < 27);
  await hold(cdp, [await stone(page, safe)], 250, async () => {
    check(covered(at1(await state(page), safe)), 'a stone stays covered while the finger is down');
  });
  check(await until(page, (st) => !covered(at1(st, safe))), 'the stone is uncovered when the finger lifts');

  // A long press marks a mine and uncovers nothing.
  st = await state(page);
  const [mine] = stonesOf(st, (v) => v === 27);
  if (mine) {
    await hold(cdp, [await stone(page, mine)], 700, async () => {
      check(await until(page, (st) => markedAt(st, mine)), 'a press held for 0.4 s marks');
      check(await page.evaluate(() => document.getElementById('ring').className) === 'done', 'the ring shows the mark');
    });
    await sleep(400);
    st = await state(page);
    check(markedAt(st, mine) && !st.MineHit, 'the long press uncovered nothing');
  }

  // Both layers cleared: the bar's layer key goes deeper, a tap of two
  // fingers marks the mines.
  const twoFingers = [];
  for (let layer = 1; layer <= 2; layer++) {
    if (layer === 2) {
      // The layer below is drawn stone by stone to a glide of tones, and a
      // tap made meanwhile is not read (the game reads no mouse while it
      // draws): the fingers wait for the glide's end, as a player's would.
      const glideFrom = (await page.evaluate(() => window.tiefgrab.tones())).length;
      await tapButton(page, '#deeper');
      await waitFor(page, (from) => {
        const t = window.tiefgrab, st = t.state();
        return st.CurrentLayer === 2 && (!st.SoundOn || t.tones().slice(from).some(([, hz]) => hz === 0));
      }, 5000, glideFrom);
      check(true, 'the bar\'s "Ebene tiefer" goes a layer deeper');
    }
    for (let n = 0; n < 60; n++) {
      st = await state(page);
      if (st.Mode !== 'graphics' || st.CurrentLayer !== layer) break;
      const mines = stonesOf(st, (v) => v === 27).filter((s) => !markedAt(st, s));
      const open = stonesOf(st, (v) => v < 27).filter((s) => !markedAt(st, s));
      if (mines.length) {
        const before = st.MarkCount;
        const p = await stone(page, mines[0]);
        await hold(cdp, [p, [p[0] + 60, p[1] + 40]], 80);
        await until(page, (now) => now.MarkCount > before);
        twoFingers.push((await state(page)).MarkCount - before);
      } else if (open.length) {
        await tapAt(page, await stone(page, open[0]));
        await sleep(250);
      } else {
        break;
      }
    }
  }

  check(twoFingers.length > 0 && twoFingers.every((d) => d === 1), `a tap of two fingers marks (${twoFingers})`);

  // The highscore: the name from the page's field, entered as a phone's
  // keyboard sends text (input events, no keys), Return from the bar.
  await waitFor(page, () => window.tiefgrab.keyUse === 1, 10000);
  check(await page.evaluate(() => document.activeElement.id) === 'field', 'the name field takes the focus');
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  const found = await page.evaluate(async () => (await window.axe.run()).violations.map((v) => `${v.id}: ${v.help}`));
  check(found.length === 0, `axe finds nothing to mend in the bar and the field${found.length ? ` (${found.join('; ')})` : ''}`);
  // Part of it from keys (as a keyboard beside the phone types, with a
  // slip taken back), the rest as a phone's keyboard sends text.
  await page.keyboard.type('Jüx');
  await page.keyboard.press('Backspace');
  await page.keyboard.insertText(Name.slice(2));
  await sleep(300);
  await tapButton(page, '#keys [data-key="13"]');
  await waitFor(page, () => window.tiefgrab.keyUse === 0, 3000);
  const names = (await state(page)).HighscoreNames.flat();
  check(names.includes(`${Name} `), `the name reached the table (${JSON.stringify(names.filter((n) => !n.startsWith('3D')))})`);
  await sleep(500);
  await tapAt(page, await at(page, 160, 100));
  await waitFor(page, () => window.tiefgrab.state().Mode === 'graphics', 5000);
  check(true, 'a tap ends the highscore screen');

  // Esc and Return from the bar end the game; the name is in KWB.Hai.
  await sleep(1500);
  await tapButton(page, '#keys [data-key="27"]');
  await sleep(800);
  await tapButton(page, '#keys [data-key="13"]');
  await waitFor(page, () => window.tiefgrab.exited, 20000);
  const hai = Buffer.from((await page.evaluate(() => window.tiefgrab.files()))['KWB.Hai'], 'base64');
  check(hai.includes(Buffer.from([0x4a, 0x81, 0x72, 0x67, 0x65, 0x6e, 0x20, 0x99, 0xe1, 0x20])),
    'KWB.Hai holds the name in the DOS code page');
  await context.close();
}

async function upright() {
  const { page, context } = await phone(390, 844);
  const hint = await page.locator('#turn').boundingBox();
  const screen = await page.locator('#screen').boundingBox();
  check(hint !== null && await page.locator('#turn').isVisible(), 'upright, the phone is told to turn');
  check(hint && (hint.y >= screen.y + screen.height || hint.y + hint.height <= screen.y), 'the hint covers no game');
  await waitFor(page, () => window.tiefgrab.lines().includes('Taste drücken ...'), 30000);
  await tapAt(page, await at(page, 160, 100));
  const on = await waitFor(page, () => window.tiefgrab.state().Mode === 'graphics', 5000).then(() => true, () => false);
  check(on, 'upright, the game plays all the same');
  await context.close();
}

await finish(() => Promise.all([playToHighscore(), upright()]), () => browser.close(), () => server.close());
