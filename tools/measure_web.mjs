// The web build's three figures: the download (each file gzip-compressed as a server sends it),
// navigation to the first menu frame in headless Chromium (a phone's viewport, a first visit,
// the median of RUNS), and the crowded Arena's time in a frame by the game's own frame timer
// (--log-frame-rate), in the browser and in the native build under Xvfb.
//   node tools/measure_web.mjs [--page build/web] [--native build/release/autogun] [--runs 5] [--seconds 8]
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { Browser } from '../tests/web/cdp.mjs';
import { serve } from '../tests/web/serve.mjs';

const option = (name, def) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : def;
};
const page = option('--page', 'build/web');
const native = option('--native', 'build/release/autogun');
const runs = Number(option('--runs', '5'));
const seconds = Number(option('--seconds', '8'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// 1. Download size.
let raw = 0, packed = 0;
for (const f of ['index.html', 'page.js', 'autogun.js', 'autogun.wasm', 'content.zip', 'manifest.webmanifest', 'sw.js']) {
  const bytes = readFileSync(join(page, f));
  const gz = gzipSync(bytes, { level: 6 }).length;  // gzip's default level, as servers use
  raw += bytes.length;
  packed += gz;
  console.log(`${f.padEnd(22)} ${String(bytes.length).padStart(9)} bytes, ${String(gz).padStart(9)} gzip`);
}
console.log(`${'download'.padEnd(22)} ${String(raw).padStart(9)} bytes, ${String(packed).padStart(9)} gzip (${(packed / 1e6).toFixed(2)} MB)`);

const server = await serve(page);
const url = `http://127.0.0.1:${server.address().port}/`;
const phone = { width: 780, height: 360, deviceScaleFactor: 3, mobile: true, screenOrientation: { type: 'landscapePrimary', angle: 90 } };
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const frameTimes = (lines) => lines.map((t) => /([0-9.]+) ms in a frame/.exec(t)).filter(Boolean).map((m) => Number(m[1]));

// 2. Navigation to the first menu frame: a fresh browser each run, so that every visit is a first one.
const starts = [];
for (let i = 0; i < runs; ++i) {
  const b = await Browser.launch();
  const p = await b.newPage();
  await p.start();
  await p.send('Emulation.setDeviceMetricsOverride', phone);
  await p.navigate(url);
  await p.waitForConsole((t) => t.includes('first frame presented'), 30000);
  starts.push(await p.evaluate('Module.firstFrameAt'));
  await b.close();
}
console.log(`navigation to the first menu frame: median ${Math.round(median(starts))} ms of ${starts.map(Math.round).join(', ')}`);

// 3. The Arena (build index 30), 1280x720, frames timed every second for the first SECONDS (the
// fight; a few seconds later the player is overrun and the picture freezes); the first report is
// left out (the scene is still filling).
{
  const b = await Browser.launch();
  const p = await b.newPage();
  await p.start();
  await p.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false });
  await p.navigate(url + '?scene=30&log-frame-rate=1');
  await sleep(seconds * 1000);
  const lines = p.console.map((c) => c.text).filter((t) => t.includes('frame rate:'));
  const ms = frameTimes(lines).slice(1);
  writeFileSync(join(page, '..', 'web-measure-arena.png'), await p.screenshot());
  console.log(`browser Arena: ${median(ms).toFixed(2)} ms in a frame (median of ${ms.length} reports)`);
  for (const l of lines) console.log('  ' + l);
  await b.close();
}
server.close();

// The native build draws with the renderer it picks here (SDL's software renderer where the
// only OpenGL is a software rasteriser), and once more with the accelerated one, as the browser
// draws with WebGL.
async function nativeArena(extra) {
  const store = mkdtempSync(join(tmpdir(), 'autogun-measure-'));
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x720x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const display = ':' + (await new Promise((ok) => xvfb.stdout.once('data', (d) => ok(String(d).trim()))));
  try {
    execFileSync(native, ['play', '30', '--store', store, '--log-frame-rate', '1', '--quit-after', String(seconds), ...extra],
                 { env: { ...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy' }, stdio: 'ignore' });
    const log = readFileSync(join(store, 'autogun.log'), 'utf8').split('\n');
    const lines = log.filter((t) => t.includes('frame rate:'));
    const ms = frameTimes(lines).slice(1);
    const renderer = (log.find((t) => t.includes('renderer:')) || '').replace(/.*\[info\] /, '');
    console.log(`native Arena ${extra.join(' ') || '(its own choice)'}: ${median(ms).toFixed(2)} ms in a frame (median of ${ms.length} reports; ${renderer})`);
  } finally {
    xvfb.kill();
    rmSync(store, { recursive: true, force: true });
  }
}
if (existsSync(native)) {
  await nativeArena([]);
  await nativeArena(['--accelerated']);
} else {
  console.log(`no native build at ${native}: the native Arena is not measured`);
}
