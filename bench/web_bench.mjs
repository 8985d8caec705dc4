// Measures the game's web page in headless Chromium against a floor page
// of ours measured beside it in the same run (bench/web_floor.html, built
// into build-web/floor/: a canvas of the game's size laid out alike, 50
// frames a second drawn into it, and with ?sound=1 a square wave sounding
// through WebAudio). Each waiting screen's CPU (all the browser's
// processes) is taken as a ratio to the floor: to the sounding floor where
// the game's melody sounds, to the silent one elsewhere; target at most
// 1.3. The clock-running screen once more on a 1920 x 1080 screen at
// devicePixelRatio 2, beside the floor there: the cost does not grow with
// the screen. Three runs, each row with its spread. Then the pointer move
// to canvas delay, and the sizes a visitor downloads.
//   node bench/web_bench.mjs SITE_DIR FLOOR_DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const { findChromium, pagePoint, quietFlags, serveSite, sleep, toMainScreen } = await import('../tests/web/site.mjs');
const [site, floorDir] = process.argv.slice(2).map((d) => path.resolve(d));
const ticks = 100;  // clock ticks a second, as /proc counts them
const Runs = 3, Target = 1.3;

const game = await serveSite(site);
const floor = await serveSite(floorDir);

// The CPU seconds of every process of this browser (found by its profile).
function browserCpu(profile) {
  let total = 0;
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(profile)) continue;
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += (Number(f[11]) + Number(f[12])) / ticks;
    } catch { /* ended meanwhile */ }
  }
  return total;
}
async function cpuPercent(profile, seconds) {
  const c0 = browserCpu(profile), t0 = performance.now();
  await sleep(seconds * 1000);
  return (100 * (browserCpu(profile) - c0)) / ((performance.now() - t0) / 1000);
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tiefgrab-web-bench-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(),
  headless: true,
  viewport: { width: 960, height: 746 },
  args: quietFlags,
});
const runs = [];     // per run: { blank, floor: {silent, sounding, large}, rows: [[name, cpu, floor]] }
const delays = [];

// One run: about:blank, the two floors, then the game through its screens.
async function run(page) {
  const r = { rows: [] };
  await page.goto('about:blank');
  await sleep(3000);
  r.blank = await cpuPercent(profile, 8);
  await page.goto(floor.url);
  await sleep(2000);
  const silent = await cpuPercent(profile, 8);
  await page.goto(`${floor.url}?sound=1`);
  await sleep(2000);
  r.floor = { silent, sounding: await cpuPercent(profile, 8) };

  await page.goto(game.url);
  const start = Date.now();
  const at = (s) => sleep(start + s * 1000 - Date.now());
  const click = async (x, y) => {
    await page.mouse.move(...(await pagePoint(page, x, y)));
    await sleep(50);
    await page.mouse.down();
    await page.mouse.up();
  };
  const measure = async (name, seconds, large = false) => {
    const cpu = await cpuPercent(profile, seconds);
    const sounding = await page.evaluate(() => window.tiefgrab.sound === 'running');
    r.rows.push([name, cpu, large ? 'large' : sounding ? 'sounding' : 'silent']);
  };
  await at(1.5);
  await measure('notice', 8);
  await at(10.5);
  await page.keyboard.press('Enter');
  await at(13);
  await measure('intro wait', 8);
  await at(21.5);
  await click(160, 100);
  await at(25);
  await measure('play loop, idle', 10);
  // Pointer moves at 20 a second, each measured to the canvas change it makes.
  await page.evaluate(() => window.tiefgrab.moveDelays(true));
  for (let i = 0; i < 40; i++) {
    await page.mouse.move(...(await pagePoint(page, 40 + 3 * i, 40 + 2 * i)));
    await sleep(50);
  }
  delays.push(...await page.evaluate(() => window.tiefgrab.moveDelays()));
  await click(260, 170);
  await sleep(1000);
  await measure('options', 10);
  await click(170, 18);
  await sleep(500);
  await click(260, 184);
  await sleep(1000);
  await measure('help', 10);
  await click(100, 100);
  await sleep(300);
  await click(100, 100);
  await sleep(500);
  await page.keyboard.press('Escape');
  await sleep(1000);
  await measure('quit confirmation', 10);
  await page.keyboard.press('n');
  await sleep(500);
  await click(17, 14);  // starts the clock (or meets a mine, one time in a hundred)
  await sleep(1000);
  await measure('play loop, clock running', 10);

  // A large screen: 1920 x 1080 at devicePixelRatio 2.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1920, height: 1080, deviceScaleFactor: 2, mobile: false });
  await page.goto(`${floor.url}?sound=1`);
  await sleep(2000);
  r.floor.large = await cpuPercent(profile, 8);
  await page.goto(game.url);
  await toMainScreen(page);
  await click(17, 14);
  await sleep(1000);
  await measure('clock running, 1920x1080@2', 10, true);
  await cdp.send('Emulation.clearDeviceMetricsOverride');
  await cdp.detach();
  return r;
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const pct = (v) => `${v.toFixed(2).padStart(7)} %`;
try {
  const page = context.pages()[0] || (await context.newPage());
  await page.goto('about:blank');
  await sleep(5000);  // the browser settles after its start
  for (let i = 0; i < Runs; i++) {
    runs.push(await run(page));
    console.log(`run ${i + 1} of ${Runs} done`);
  }

  console.log('');
  console.log(`CPU of all the browser's processes, median of ${Runs} runs (spread of the ratio in brackets)`);
  console.log(`${'about:blank'.padEnd(36)}${pct(median(runs.map((r) => r.blank)))}`);
  console.log(`${'floor: 50 frames a second'.padEnd(36)}${pct(median(runs.map((r) => r.floor.silent)))}`);
  console.log(`${'floor: and a sound'.padEnd(36)}${pct(median(runs.map((r) => r.floor.sounding)))}`);
  console.log(`${'floor: both, 1920x1080@2'.padEnd(36)}${pct(median(runs.map((r) => r.floor.large)))}`);
  console.log(`${'screen'.padEnd(36)}${'game'.padStart(9)}${'floor'.padStart(11)}   ratio${' '.repeat(14)}target`);
  for (let i = 0; i < runs[0].rows.length; i++) {
    const name = runs[0].rows[i][0];
    const cpu = runs.map((r) => r.rows[i][1]);
    const floors = runs.map((r) => r.floor[r.rows[i][2]]);
    const ratios = cpu.map((c, k) => c / floors[k]);
    const ratio = median(ratios);
    const sounding = runs.some((r) => r.rows[i][2] === 'sounding') ? ' (sounding)' : '';
    console.log(`${(name + sounding).padEnd(36)}${pct(median(cpu))}${pct(median(floors)).padStart(11)}   ` +
      `${ratio.toFixed(2)} (${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)})`.padEnd(20) +
      `${ratio <= Target ? 'ok' : 'OVER'} (<= ${Target})`);
  }
  if (process.env.TIEFGRAB_BENCH_VERBOSE) console.log('move delays', delays.map((d) => d.toFixed(1)).join(' '));
  if (delays.length) {
    delays.sort((a, b) => a - b);
    const mean = delays.reduce((a, b) => a + b, 0) / delays.length;
    const max = delays[delays.length - 1];
    console.log(`${'pointer move to canvas'.padEnd(36)}${mean.toFixed(1).padStart(7)} ms   mean, max ${max.toFixed(1)} ms ` +
      `over ${delays.length} moves (one frame: 16.7 ms) ${max <= 16.7 ? 'ok' : 'OVER'}`);
  }
  // What a visitor downloads: the compressed copies the server sends.
  let plain = 0, sent = 0, code = 0;
  for (const f of ['index.html', 'index.js', 'index.wasm', 'index.data']) {
    const size = fs.statSync(path.join(site, f)).size, gz = fs.statSync(path.join(site, `${f}.gz`)).size;
    plain += size;
    sent += gz;
    if (f === 'index.js' || f === 'index.wasm') code += gz;
    console.log(`${f.padEnd(36)}${(size / 1024).toFixed(0).padStart(7)} KB   ${(gz / 1024).toFixed(0)} KB gzip`);
  }
  console.log(`${'the page, gzip'.padEnd(36)}${(sent / 1024).toFixed(0).padStart(7)} KB   of ${(plain / 1024).toFixed(0)} KB`);
  console.log(`${'wasm and js, gzip'.padEnd(36)}${(code / 1024).toFixed(0).padStart(7)} KB   ` +
    `${code < 400 * 1024 ? 'ok' : 'OVER'} (< 400 KB)`);
} finally {
  await context.close();
  game.close();
  floor.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
