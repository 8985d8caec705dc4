// Measures the game's web page in headless Chromium: the CPU of all the
// browser's processes in each waiting screen, less what the same browser
// costs showing about:blank, the pointer move to canvas delay, and the
// sizes of what a visitor downloads. Beside it a floor page of ours does
// the same wake pattern minimally (a timer 50 times a second, and a small
// change drawn into a canvas of the same kind each time), so that the
// browser's own cost of that pattern is known.
//   node bench/web_bench.mjs SITE_DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const { findChromium, quietFlags, serveSite } = await import('../tests/web/site.mjs');
const site = path.resolve(process.argv[2]);
const ticks = 100;  // clock ticks a second, as /proc counts them

// The floor: ?draw=1 draws 30 x 20 pixels at every wake, ?sound=1 keeps a
// square wave sounding (too softly to hear) through WebAudio.
const floorPage = `<!doctype html><html><body style="margin:0;background:#000">
<canvas id="c" width="960" height="720"></canvas><script>
const draw = location.search.includes('draw=1');
const ctx = document.getElementById('c').getContext('2d', { alpha: false, desynchronized: true });
const img = ctx.createImageData(30, 20);
let n = 0;
if (location.search.includes('sound=1')) {
  const audio = new AudioContext({ latencyHint: 'interactive' });
  const osc = audio.createOscillator(), gain = audio.createGain();
  osc.type = 'square';
  gain.gain.value = 0.001;
  osc.connect(gain);
  gain.connect(audio.destination);
  osc.start();
}
function tick() {
  if (draw) {
    n++;
    for (let i = 0; i < img.data.length; i += 4) { img.data[i] = n & 255; img.data[i + 3] = 255; }
    ctx.putImageData(img, 500, 300);
  }
  setTimeout(tick, 20);
}
tick();
</script></body></html>`;

const server = await serveSite(site, (req, res) => {
  if (!req.url.startsWith('/floor.html')) return false;
  res.writeHead(200, { 'Content-Type': 'text/html' }).end(floorPage);
  return true;
});
const url = server.url;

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
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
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
const rows = [];
const record = (name, value, target) => {
  rows.push([name, value, target]);
  console.log(`${name}: ${value.toFixed(2)} %`);
};
try {
  const page = context.pages()[0] || (await context.newPage());
  // The browser settles after its start, then about:blank is measured.
  await page.goto('about:blank');
  await sleep(8000);
  const blank = await cpuPercent(profile, 10);
  console.log(`about:blank: ${blank.toFixed(2)} %`);

  await page.goto(`${url}floor.html`);
  await sleep(2000);
  const floorWakes = (await cpuPercent(profile, 8)) - blank;
  await page.goto(`${url}floor.html?draw=1`);
  await sleep(2000);
  const floorFrames = (await cpuPercent(profile, 8)) - blank;
  await page.goto(`${url}floor.html?sound=1`);
  await sleep(2000);
  const floorSound = (await cpuPercent(profile, 8)) - blank;
  console.log(`floor: ${floorWakes.toFixed(2)} % waking, ${floorFrames.toFixed(2)} % drawing, ` +
    `${floorSound.toFixed(2)} % sounding`);

  await page.goto(url);
  const start = Date.now();
  const at = async (s) => { const left = start + s * 1000 - Date.now(); if (left > 0) await sleep(left); };
  const click = async (x, y) => {
    await page.mouse.move(x * 3 + 1, Math.floor((y * 36 + 18) / 10));
    await sleep(50);
    await page.mouse.down();
    await page.mouse.up();
  };
  const key = (k) => page.keyboard.press(k);
  const above = (v) => v - blank;

  await at(1.5);
  record('notice', above(await cpuPercent(profile, 8)), 2);
  await at(10.5);
  await key('Enter');
  await at(13);
  record('intro wait', above(await cpuPercent(profile, 8)), 2);
  await at(21.5);
  await click(160, 100);
  await at(25);
  record('play loop, idle', above(await cpuPercent(profile, 10)), 2);
  // Pointer moves at 20 a second, each measured to the canvas change it makes.
  await page.evaluate(() => window.tiefgrab.moveDelays(true));
  for (let i = 0; i < 40; i++) {
    await page.mouse.move((40 + 3 * i) * 3 + 1, Math.floor(((40 + 2 * i) * 36 + 18) / 10));
    await sleep(50);
  }
  const delays = await page.evaluate(() => window.tiefgrab.moveDelays());
  await click(260, 170);
  await sleep(1000);
  record('options', above(await cpuPercent(profile, 10)), 2);
  await click(170, 18);
  await sleep(500);
  await click(260, 184);
  await sleep(1000);
  record('help', above(await cpuPercent(profile, 10)), 2);
  await click(100, 100);
  await sleep(300);
  await click(100, 100);
  await sleep(500);
  await key('Escape');
  await sleep(1000);
  record('quit confirmation', above(await cpuPercent(profile, 10)), 2);
  await key('n');
  await sleep(500);
  await click(17, 14);  // starts the clock (or meets a mine, one time in a hundred)
  await sleep(1000);
  record('play loop, clock running', above(await cpuPercent(profile, 10)), 6);
  if (process.env.TIEFGRAB_BENCH_VERBOSE) console.log('move delays', delays.map((d) => d.toFixed(1)).join(' '));
  delays.sort((a, b) => a - b);

  console.log('');
  console.log(`about:blank itself: ${blank.toFixed(2)} % of a core (subtracted below)`);
  console.log(`${'floor: 50 wakes a second'.padEnd(28)}${floorWakes.toFixed(2).padStart(15)}%`);
  console.log(`${'floor: and 50 frames'.padEnd(28)}${floorFrames.toFixed(2).padStart(15)}%`);
  console.log(`${'floor: waking and sounding'.padEnd(28)}${floorSound.toFixed(2).padStart(15)}%`);
  console.log(`${'screen'.padEnd(28)}${'CPU above blank'.padStart(16)}   target`);
  for (const [name, value, target] of rows)
    console.log(`${name.padEnd(28)}${value.toFixed(2).padStart(15)}%   ${value <= target ? 'ok' : 'OVER'} (<= ${target} %)`);
  if (delays.length) {
    const mean = delays.reduce((a, b) => a + b, 0) / delays.length;
    const max = delays[delays.length - 1];
    console.log(`${'pointer move to canvas'.padEnd(28)}${mean.toFixed(1).padStart(14)}ms   mean, max ${max.toFixed(1)} ms ` +
      `over ${delays.length} moves (one frame: 16.7 ms) ${max <= 16.7 ? 'ok' : 'OVER'}`);
  }
  let compressed = 0;
  for (const f of ['index.wasm', 'index.js']) {
    const data = fs.readFileSync(path.join(site, f));
    const gz = zlib.gzipSync(data, { level: 9 }).length;
    compressed += gz;
    console.log(`${f.padEnd(28)}${(data.length / 1024).toFixed(0).padStart(12)} KB   ${(gz / 1024).toFixed(0)} KB gzip`);
  }
  console.log(`${'wasm and js, gzip'.padEnd(28)}${(compressed / 1024).toFixed(0).padStart(12)} KB   ` +
    `${compressed < 400 * 1024 ? 'ok' : 'OVER'} (< 400 KB)`);
} finally {
  await context.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
