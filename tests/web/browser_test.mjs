// The web build in a real browser (Debian's Chromium, headless), as a player on a phone meets
// it: the menu drawn as the desktop draws it, touches that start level 1 and move the player, a
// setting kept across a reload and a closed tab, the game started again with no network (the
// service worker) and level 1 played there to its exit with touch, level 2 unlocked after it across
// a reload and a closed tab, a portrait phone shown the "turn your phone" screen, and a console
// without errors or warnings of the game. Prints the start-up time (navigation to the first menu frame)
// on the way.
//   node tests/web/browser_test.mjs --page build/web --desktop build/test/autogun [--content content] [--out DIR]
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './cdp.mjs';
import { serve } from './serve.mjs';
import { playToExit, readLevel } from './steer.mjs';

const option = (name, def) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : def;
};
const pageDir = option('--page', 'build/web');
const desktop = option('--desktop', 'build/test/autogun');
const contentDir = option('--content', 'content');
const out = option('--out', mkdtempSync(join(tmpdir(), 'autogun-web-test-')));
mkdirSync(out, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const failures = [];
async function check(name, body) {
  const t0 = Date.now();
  try {
    await body();
    console.log(`ok   ${name} (${Date.now() - t0} ms)`);
  } catch (e) {
    failures.push(name);
    console.log(`FAIL ${name}: ${e.message}`);
  }
}
function expect(cond, what) { if (!cond) throw new Error(what); }

// Viewports: a desktop window as the desktop build opens it, a phone held sideways and upright
// (2340x1080 pixels at 3 device pixels to the CSS pixel, touch).
const views = {
  desktop: { width: 1280, height: 720, deviceScaleFactor: 1, mobile: false },
  phone: { width: 780, height: 360, deviceScaleFactor: 3, mobile: true, screenOrientation: { type: 'landscapePrimary', angle: 90 } },
  upright: { width: 360, height: 780, deviceScaleFactor: 3, mobile: true, screenOrientation: { type: 'portraitPrimary', angle: 0 } },
};
// Where the menu's buttons are on the phone, in CSS pixels (the menu lays out to the screen's
// height; these are the centres of PLAY, levels 1 and 2 and the sound switch).
const phonePlay = [390, 199];
const phoneLevel1 = [282, 90];
const phoneLevel2 = [336, 90];
const phoneSound = [39, 40];

const ask = (page, question) => page.evaluate(`Module.autogunInspect(${JSON.stringify(question)})`);
async function waitFor(what, ms, test) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await test();
    if (v) return v;
    if (Date.now() > end) throw new Error(`${what}: not within ${ms} ms`);
    await sleep(100);
  }
}
async function open(browser, view, url) {
  const page = await browser.newPage();
  await page.start();
  await page.send('Emulation.setDeviceMetricsOverride', views[view]);
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: view !== 'desktop', maxTouchPoints: 5 });
  await page.navigate(url);
  return page;
}
const firstFrame = (page) => page.waitForConsole((t) => t.includes('first frame presented'), 30000);

// The desktop build's menu, drawn by the software renderer in a 1280x720 window under Xvfb.
async function desktopMenu(file) {
  const store = mkdtempSync(join(tmpdir(), 'autogun-web-desktop-'));
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x720x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'pipe', 'ignore'] });
  try {
    const display = ':' + (await new Promise((ok) => xvfb.stdout.once('data', (d) => ok(String(d).trim()))));
    const env = { ...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy' };
    const game = spawn(desktop, ['play', '--software', '--store', store, '--seed', '5', '--quit-after', '20'], { env, stdio: 'ignore' });
    try {
      await waitFor('the desktop menu', 20000, () => {
        const log = join(store, 'autogun.log');
        return existsSync(log) && readFileSync(log, 'utf8').includes('first frame presented');
      });
      await sleep(1500);
      execFileSync('import', ['-window', 'root', file], { env });
    } finally {
      game.kill();
    }
  } finally {
    xvfb.kill();
    rmSync(store, { recursive: true, force: true });
  }
}
// ImageMagick's root-mean-square difference of two pictures, 0 (same) to 1, leaving out the
// corner where a desktop window has its QUIT button (a browser tab is left by the browser).
function difference(a, b) {
  const masked = (f) => {
    const m = f.replace(/\.png$/, '-masked.png');
    execFileSync('convert', [f, '-fill', 'black', '-draw', 'rectangle 1030,590 1279,719', m]);
    return m;
  };
  try {
    execFileSync('compare', ['-metric', 'RMSE', masked(a), masked(b), 'null:'], { stdio: ['ignore', 'ignore', 'pipe'] });
    return 0;
  } catch (e) {
    const m = /\(([0-9.e-]+)\)/.exec(String(e.stderr));
    if (!m) throw new Error('compare: ' + e.stderr);
    return Number(m[1]);
  }
}

const server = await serve(pageDir);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await Browser.launch();
const pages = [];
try {
  await check('the menu is drawn as the desktop build draws it', async () => {
    const page = await open(browser, 'desktop', url);
    pages.push(page);
    await firstFrame(page);
    await sleep(1500);
    writeFileSync(join(out, 'menu-web.png'), await page.screenshot());
    await desktopMenu(join(out, 'menu-desktop.png'));
    const d = difference(join(out, 'menu-web.png'), join(out, 'menu-desktop.png'));
    console.log(`     difference from the desktop's menu: ${d.toFixed(4)} (RMSE, 0..1)`);
    // Text drawn through another rasteriser and the sparkles' animation differ a little; a
    // panel or scene out of place differs several times more.
    expect(d < 0.05, `the pictures differ by ${d.toFixed(4)}`);
    await page.send('Target.closeTarget', { targetId: page.targetId }).catch(() => {});
  });

  let phone;
  await check('on a phone, a touch on PLAY and on level 1 starts the level', async () => {
    phone = await open(browser, 'phone', url);
    pages.push(phone);
    await firstFrame(phone);
    const ms = await phone.evaluate('Module.firstFrameAt');
    console.log(`     navigation to the first menu frame: ${Math.round(ms)} ms`);
    writeFileSync(join(out, 'phone-menu.png'), await phone.screenshot());
    await sleep(300);
    await phone.tap(...phonePlay);
    await sleep(600);
    writeFileSync(join(out, 'phone-levels.png'), await phone.screenshot());
    // A new player has not reached level 2: its button does nothing yet.
    expect(!((await ask(phone, 'stored openLevel')) >= 2), 'level 2 is open from the start');
    await phone.tap(...phoneLevel2);
    await sleep(500);
    expect((await ask(phone, 'scene')) === 'MainMenu', 'the locked level 2 button started a level');
    await phone.tap(...phoneLevel1);
    await waitFor('Level1 loaded', 10000, async () => (await ask(phone, 'scene')) === 'Level1');
  });

  await check('a dragged touch moves the player', async () => {
    await sleep(1000);
    const at = async () => (await ask(phone, 'position Player1')).split(' ').map(Number);
    const before = await at();
    expect(before.length === 2 && before.every(Number.isFinite), 'no Player1 in the level');
    // A finger down, dragged to the right and held: the floating joystick steers right.
    await phone.touch([[300, 250]], 'touchStart');
    for (let x = 310; x <= 360; x += 10) {
      await phone.touch([[x, 250]], 'touchMove');
      await sleep(30);
    }
    await sleep(1200);
    writeFileSync(join(out, 'phone-level.png'), await phone.screenshot());
    await phone.touch([], 'touchEnd');
    const after = await at();
    console.log(`     player from (${before}) to (${after})`);
    expect(after[0] - before[0] > 1, `the player moved from (${before}) to (${after})`);
  });

  await check('a setting is kept across a reload, and across a tab closed a moment after the change', async () => {
    await phone.navigate(url);
    await firstFrame(phone);
    const flip = async () => {
      const was = await ask(phone, 'stored soundOnOff');
      await sleep(300);
      await phone.tap(...phoneSound);
      return waitFor('the sound switch', 3000, async () => {
        const v = await ask(phone, 'stored soundOnOff');
        return v !== was ? v : null;
      });
    };
    // The page copies the store to IndexedDB right after the frame that changed it.
    const first = await flip();
    await sleep(300);
    await phone.navigate(url);
    await firstFrame(phone);
    expect((await ask(phone, 'stored soundOnOff')) === first, 'the switch is lost on reload');
    const second = await flip();
    expect(second !== first, 'the switch did not switch back');
    await sleep(300);
    await phone.send('Target.closeTarget', { targetId: phone.targetId }).catch(() => {});
    await sleep(500);
    const again = await open(browser, 'phone', url);
    pages.push(again);
    await firstFrame(again);
    expect((await ask(again, 'stored soundOnOff')) === second, 'the switch is lost with the closed tab');
    phone = again;
  });

  await check('the game starts again with no network (service worker)', async () => {
    const cached = await phone.evaluate(`navigator.serviceWorker.ready
      .then(() => caches.keys()).then((k) => Promise.all(k.map((n) => caches.open(n).then((c) => c.keys()))))
      .then((all) => all.flat().length)`);
    expect(cached >= 9, `the cache holds ${cached} files`);
    server.closeAllConnections();
    await new Promise((ok) => server.close(ok));
    await phone.send('Target.closeTarget', { targetId: phone.targetId }).catch(() => {});
    const offline = await open(browser, 'phone', url);
    pages.push(offline);
    await firstFrame(offline);
    expect((await ask(offline, 'scene')) === 'MainMenu', 'no menu offline');
    phone = offline;
  });

  await check('offline, level 1 is played to its exit with touch', async () => {
    const level = readLevel(contentDir, 'Level1');
    const shot = async (name) => writeFileSync(join(out, name), await phone.screenshot());
    // The steering is a test's, not a player's: a run it loses (the player overrun, a corner it
    // cannot get round in time) is tried once more from a fresh page before the check fails.
    for (let attempt = 1; ; ++attempt) {
      try {
        if (attempt > 1) {
          await phone.navigate(url);
          await firstFrame(phone);
        }
        await sleep(300);
        await phone.tap(...phonePlay);
        await sleep(600);
        await phone.tap(...phoneLevel1);
        await waitFor('Level1 loaded', 10000, async () => (await ask(phone, 'scene')) === 'Level1');
        await sleep(500);
        const t0 = Date.now();
        const way = await playToExit(phone, level, ask, { center: [300, 250], shot });
        console.log(`     played in ${((Date.now() - t0) / 1000).toFixed(1)} s: ${way.join(', ')}`);
        await waitFor('Level2 loaded', 10000, async () => (await ask(phone, 'scene')) === 'Level2');
        break;
      } catch (e) {
        if (attempt >= 2) throw e;
        console.log(`     try ${attempt} lost (${e.message}): once more from a fresh page`);
      }
    }
    await shot('play-level2.png');
  });

  await check('level 2 stays unlocked across a reload and a closed tab', async () => {
    expect((await ask(phone, 'stored openLevel')) >= 2, 'entering level 2 did not store it');
    const level2 = async (page) => {
      await firstFrame(page);
      const open = await ask(page, 'stored openLevel');
      expect(open >= 2, `the stored progress is ${open || 'gone'}`);
      await sleep(300);
      await page.tap(...phonePlay);
      await sleep(600);
      await page.tap(...phoneLevel2);
      await waitFor('Level2 from its menu button', 10000, async () => (await ask(page, 'scene')) === 'Level2');
    };
    // The page copies the store to IndexedDB right after the frame that changed it.
    await sleep(300);
    await phone.navigate(url);
    await level2(phone);
    await phone.send('Target.closeTarget', { targetId: phone.targetId }).catch(() => {});
    await sleep(500);
    const again = await open(browser, 'phone', url);
    pages.push(again);
    await level2(again);
    phone = again;
  });

  await check('a phone held upright shows the "turn your phone" screen until turned', async () => {
    const page = await open(browser, 'upright', url);
    pages.push(page);
    await sleep(2500);
    writeFileSync(join(out, 'phone-upright.png'), await page.screenshot());
    expect((await ask(page, 'frame')) === '0', 'the game ran upright');
    await page.send('Emulation.setDeviceMetricsOverride', views.phone);
    await firstFrame(page);
  });

  await check('the console has no errors, nor warnings of the game', async () => {
    const errors = [];
    for (const p of pages) {
      // The game's own warnings (a track it cannot decode, a store it cannot keep) count too.
      for (const c of p.console) if (c.level === 'error' || c.text.startsWith('[warning]')) errors.push(c.text);
      errors.push(...p.exceptions);
    }
    expect(errors.length === 0, errors.join('\n'));
  });
} finally {
  await browser.close();
  server.close();
}
console.log(`pictures in ${out}`);
if (failures.length) {
  console.log(`${failures.length} browser check(s) failed`);
  process.exit(1);
}
