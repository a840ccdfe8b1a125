// A small client of the DevTools protocol over Chromium's pipe (--remote-debugging-pipe): no
// WebSocket library, no port. Messages are JSON, each ended by a NUL byte; fd 3 carries what we
// send, fd 4 what the browser answers.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const chromiumPath = process.env.AUTOGUN_CHROMIUM || '/usr/bin/chromium';

export class Browser {
  static async launch() {
    const profile = mkdtempSync(join(tmpdir(), 'autogun-chromium-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
                  '--enable-unsafe-swiftshader', '--remote-debugging-pipe', '--autoplay-policy=user-gesture-required', 'about:blank'];
    // Chromium's sandbox cannot start as root; anyone else keeps it.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const proc = spawn(chromiumPath, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    let stderr = '';
    proc.stderr.on('data', (d) => { stderr += d; });
    const b = new Browser(proc, profile);
    b.stderr = () => stderr;
    await b.send('Target.setDiscoverTargets', { discover: true });
    return b;
  }

  constructor(proc, profile) {
    this.proc = proc;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    let buffered = '';
    proc.stdio[4].on('data', (chunk) => {
      buffered += chunk.toString('utf8');
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        const msg = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        this.dispatch(msg);
      }
    });
    this.exited = new Promise((resolve) => proc.on('exit', resolve));
  }

  dispatch(msg) {
    if (msg.id !== undefined) {
      const p = this.pending.get(msg.id);
      if (!p) return;
      this.pending.delete(msg.id);
      if (msg.error) p.reject(new Error(`${p.method}: ${msg.error.message}`));
      else p.resolve(msg.result);
      return;
    }
    for (const l of this.listeners) l(msg);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.proc.stdio[3].write(JSON.stringify(msg) + '\0');
    });
  }

  on(listener) { this.listeners.push(listener); }

  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    return new Page(this, sessionId, targetId);
  }

  async close() {
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    try { await Promise.race([this.send('Browser.close'), wait(3000)]); } catch { /* gone */ }
    if ((await Promise.race([this.exited.then(() => true), wait(5000).then(() => false)])) === false) {
      this.proc.kill();
      await Promise.race([this.exited, wait(3000)]);
    }
    // Its helper processes may still be writing the profile for a moment.
    for (let i = 0; ; ++i) {
      try {
        rmSync(this.profile, { recursive: true, force: true });
        return;
      } catch (e) {
        if (i === 30) throw e;
        await wait(100);
      }
    }
  }
}

export class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.console = [];     // { level, text, time }
    this.exceptions = [];  // uncaught errors of the page
    this.waiters = [];
    this.mark = 0;         // console lines before this one belong to an earlier navigation
    browser.on((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === 'Runtime.consoleAPICalled') {
        const text = msg.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' ');
        this.console.push({ level: msg.params.type, text, time: Date.now() });
      } else if (msg.method === 'Runtime.exceptionThrown') {
        const d = msg.params.exceptionDetails;
        this.exceptions.push((d.exception && d.exception.description) || d.text);
      } else if (msg.method === 'Log.entryAdded') {
        const e = msg.params.entry;
        this.console.push({ level: e.level, text: `${e.source}: ${e.text} ${e.url || ''}`, time: Date.now() });
      }
      for (const w of this.waiters.slice()) w(msg);
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  async start() {
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    await this.send('Log.enable');
  }

  // The first console line since the last navigation that `match` accepts, seen already or
  // coming within `ms`.
  waitForConsole(match, ms) {
    const find = () => this.console.slice(this.mark).find((c) => match(c.text));
    const seen = find();
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        reject(new Error(`no console line as wanted within ${ms} ms`));
      }, ms);
      const w = () => {
        const c = find();
        if (!c) return;
        clearTimeout(timer);
        this.waiters.splice(this.waiters.indexOf(w), 1);
        resolve(c);
      };
      this.waiters.push(w);
    });
  }

  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  async navigate(url) {
    const loaded = new Promise((resolve) => {
      const w = (msg) => {
        if (msg.method !== 'Page.loadEventFired') return;
        this.waiters.splice(this.waiters.indexOf(w), 1);
        resolve();
      };
      this.waiters.push(w);
    });
    this.mark = this.console.length;
    await this.send('Page.navigate', { url });
    await loaded;
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  // Touches in CSS pixels: a finger down, moved along `path`, and up.
  async touch(points, type) {
    await this.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([x, y]) => ({ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  async tap(x, y) {
    await this.touch([[x, y]], 'touchStart');
    await new Promise((r) => setTimeout(r, 80));
    await this.touch([], 'touchEnd');
  }
}
