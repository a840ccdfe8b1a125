// The page around the game: downloads the game and its content with a loading bar, keeps the
// stored settings in IndexedDB, starts sound at the first touch or key, and installs the
// service worker that lets the installed game start without a network.
'use strict';

const files = ['autogun.wasm', 'content.zip'];
const fill = document.getElementById('fill');
const canvas = document.getElementById('canvas');
// Where SDL keeps the per-user folder in a browser (SDL_GetPrefPath): IndexedDB underneath.
const userRoot = '/libsdl';

function failed(why) {
  const f = document.getElementById('failed');
  f.textContent = why;
  f.style.display = 'block';
  console.error(why);
}

// Downloads every file, the bar showing the bytes of all of them together.
async function download() {
  const responses = await Promise.all(files.map((f) => fetch(f)));
  for (const [i, r] of responses.entries()) if (!r.ok) throw new Error(files[i] + ': ' + r.status);
  const total = responses.reduce((n, r) => n + Number(r.headers.get('Content-Length') || 0), 0);
  let got = 0;
  return Promise.all(responses.map(async (r) => {
    const reader = r.body.getReader();
    const parts = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      got += value.length;
      if (total > 0) fill.style.width = Math.min(100, (100 * got) / total) + '%';
    }
    const bytes = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) { bytes.set(p, at); at += p.length; }
    return bytes;
  }));
}

// The console shows the game's log by level.
function logLine(text) {
  // The browser tests measure start-up to here.
  if (Module.firstFrameAt === undefined && text.includes('first frame presented')) Module.firstFrameAt = performance.now();
  if (text.startsWith('[error]')) console.error(text);
  else if (text.startsWith('[warning]')) console.warn(text);
  else console.log(text);
}

// Stored settings are written to the file system in memory; this copies them to IndexedDB.
// Asked for after every commit and done as soon as the commit's frame is over (one copy at a
// time; what comes in meanwhile is copied next), and at once when the page hides. A page that is
// closed gets no time for IndexedDB's slow steps, so nothing waits for a later moment.
let persisting = false, again = false, timer = 0;
function persist() {
  if (persisting) { again = true; return; }
  persisting = true;
  Module.FS.syncfs(false, (e) => {
    persisting = false;
    if (e) console.warn('[warning] stored settings: cannot copy to IndexedDB: ' + e);
    if (again) { again = false; persistSoon(); }
  });
}
function persistSoon() {
  if (!timer) timer = setTimeout(() => { timer = 0; persist(); }, 0);
}
function persistNow() {
  clearTimeout(timer);
  timer = 0;
  persist();
}

// Browsers refuse sound before a gesture: the first touch, click or key starts it.
function resumeSound() {
  const ctx = Module.SDL2 && Module.SDL2.audioContext;
  if (ctx && ctx.state === 'suspended') ctx.resume();
}
for (const type of ['pointerdown', 'touchend', 'keydown'])
  window.addEventListener(type, resumeSound, { capture: true });

// The address may ask for a first scene and the frame-rate log (measuring runs):
// index.html?scene=30&log-frame-rate=2
function gameArguments() {
  const args = ['--content', '/content.zip'];
  const query = new URLSearchParams(location.search);
  if (/^[0-9]+$/.test(query.get('scene') || '')) args.push(query.get('scene'));
  if (/^[0-9.]+$/.test(query.get('log-frame-rate') || '')) args.push('--log-frame-rate', query.get('log-frame-rate'));
  return args;
}

var Module = {
  canvas,
  arguments: gameArguments(),
  print: logLine,
  printErr: logLine,
  autogunPersist: persistSoon,
  // A hidden page may never come back: once the game has saved on hiding (see
  // platform/sdl/frame_loop.cpp), its files go to IndexedDB at once.
  autogunPersistNow: persistNow,
  preRun: [() => {
    Module.FS.writeFile('/content.zip', Module.contentBytes);
    delete Module.contentBytes;
    Module.FS.mkdir(userRoot);
    Module.FS.mount(Module.IDBFS, {}, userRoot);
    Module.addRunDependency('stored settings');
    Module.FS.syncfs(true, (e) => {
      if (e) console.warn('[warning] stored settings: cannot read IndexedDB: ' + e);
      Module.removeRunDependency('stored settings');
    });
  }],
  onRuntimeInitialized: () => { document.getElementById('loading').style.display = 'none'; canvas.focus(); },
};

download().then(([wasm, content]) => {
  Module.wasmBinary = wasm;
  Module.contentBytes = content;
  const script = document.createElement('script');
  script.src = 'autogun.js';
  script.onerror = () => failed('The game cannot be loaded.');
  document.body.appendChild(script);
}, (e) => failed('The game cannot be downloaded: ' + e.message));

if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn('[warning] no offline play: ' + e));
}
