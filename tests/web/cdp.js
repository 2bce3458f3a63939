// A small driver of headless Chromium over the DevTools protocol, in real time (the game's
// saved data goes through IndexedDB, whose callbacks never come under virtual time).
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function chromiumPath() {
  if (process.env.ZORBEL_CHROMIUM) {
    try { fs.accessSync(process.env.ZORBEL_CHROMIUM, fs.constants.X_OK); } catch {
      throw new Error(`ZORBEL_CHROMIUM=${process.env.ZORBEL_CHROMIUM} is not a program`);
    }
    return process.env.ZORBEL_CHROMIUM;
  }
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir, name);
      try { fs.accessSync(p, fs.constants.X_OK); return p; } catch { /* next */ }
    }
  }
  throw new Error('no chromium on PATH (set ZORBEL_CHROMIUM)');
}

// Headless Chromium with a fresh profile, listening for DevTools: its process, its profile
// folder (the caller removes it) and the address to connect to.
async function startChromium(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbel-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    '--remote-debugging-port=0', `--user-data-dir=${profile}`, ...extraArgs, 'about:blank'];
  // Chromium will not start as root without it; a player's own account needs no such flag.
  if (process.getuid?.() === 0) args.unshift('--no-sandbox');
  const proc = spawn(chromiumPath(), args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const wsUrl = await new Promise((resolve, reject) => {
    let err = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start: ' + err.slice(-500))), 30000);
    proc.stderr.on('data', (d) => {
      err += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(err);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    proc.on('exit', (code) => reject(new Error('chromium ended with ' + code + ': ' + err.slice(-500))));
  });
  return { proc, profile, wsUrl };
}

// A browser with a fresh profile; close() ends it and removes the profile.
class Browser {
  static async launch({ width = 640, height = 960 } = {}) {
    const { proc, profile, wsUrl } = await startChromium([`--window-size=${width},${height}`]);
    const b = new Browser(proc, profile, wsUrl);
    await b.connect();
    return b;
  }

  constructor(proc, profile, wsUrl) {
    this.proc = proc; this.profile = profile; this.wsUrl = wsUrl;
    this.id = 0; this.pending = new Map(); this.listeners = [];
  }

  async connect() {
    this.ws = new WebSocket(this.wsUrl);
    await new Promise((r, j) => { this.ws.addEventListener('open', r); this.ws.addEventListener('error', j); });
    this.ws.addEventListener('message', (m) => {
      const msg = JSON.parse(m.data);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject, method } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(method + ': ' + msg.error.message)); else resolve(msg.result);
        return;
      }
      for (const l of this.listeners) l(msg);
    });
  }

  send(method, params = {}, sessionId) {
    const id = ++this.id;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.ws.send(JSON.stringify(msg));
    });
  }

  on(fn) { this.listeners.push(fn); }

  // A page (tab) attached with its own session.
  async newPage({ width = 640, height = 960, ratio = 1, touch = true } = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.init({ width, height, ratio, touch });
    return page;
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    const ended = this.proc.exitCode !== null || this.proc.signalCode !== null
      ? Promise.resolve() : new Promise((r) => this.proc.on('exit', r));
    try { await this.send('Browser.close'); } catch { /* gone already */ }
    await Promise.race([ended, sleep(5000)]);
    try { this.proc.kill('SIGKILL'); } catch { /* ended */ }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.b = browser; this.session = sessionId; this.targetId = targetId;
    this.console = []; this.exceptions = [];
    browser.on((msg) => {
      if (msg.sessionId !== this.session) return;
      if (msg.method === 'Runtime.consoleAPICalled') {
        const line = msg.params.args.map((a) => a.value ?? a.description).join(' ');
        this.console.push(line);
        if (process.env.ZORBEL_WEB_VERBOSE) console.log('  console: ' + line);
      } else if (msg.method === 'Runtime.exceptionThrown') {
        const d = msg.params.exceptionDetails;
        this.exceptions.push(d.exception?.description || d.text);
      }
    });
  }

  send(method, params) { return this.b.send(method, params, this.session); }

  async init({ width, height, ratio, touch }) {
    await this.send('Runtime.enable');
    await this.send('Page.enable');
    await this.send('Network.enable');
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: touch });
    if (touch) await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }

  async goto(url) { await this.send('Page.navigate', { url }); }
  async reload() { await this.send('Page.reload', { ignoreCache: false }); }

  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error('in the page: ' + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
    return r.result.value;
  }

  // Waits until the expression is truthy in the page; its value.
  async until(expression, timeoutMs = 30000, what = expression) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      let v;
      try { v = await this.eval(expression); } catch { v = undefined; }
      if (v) return v;
      if (Date.now() > end) {
        throw new Error(`timed out waiting for ${what}; page exceptions: ${this.exceptions.join(' | ') || 'none'}; ` +
                        `last console lines: ${this.console.slice(-8).join(' | ')}`);
      }
      await sleep(50);
    }
  }

  async ready(timeoutMs = 60000) { return this.until('window.zorbelCommand && window.zorbelStart', timeoutMs, 'the first frame'); }

  // One automation command, its answer parsed.
  async command(line) {
    const text = await this.eval(`window.zorbelCommand(${JSON.stringify(line)})`);
    return text === '' ? null : JSON.parse(text);
  }
  async state() { return this.command('state'); }

  // A real touch, in CSS pixels of the page.
  async touch(x, y, holdMs = 40) {
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await sleep(holdMs);
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // Where a content point (320 x 480) lies on the page, through the game's letterbox.
  async pagePoint(cx, cy) {
    const s = await this.state();
    const c = s.window.content;
    return [c.x + cx * c.w / 320, c.y + cy * c.h / 480];
  }

  // Touches the centre of a widget (as `tap NAME` finds it) with a real touch event; a
  // widget's x and y in `state` are its top-left corner.
  async touchWidget(name) {
    const s = await this.state();
    const w = s.widgets[name];
    if (!w || !w.visible) throw new Error(`no visible widget ${name}`);
    const [x, y] = await this.pagePoint(w.x + w.w / 2, w.y + w.h / 2);
    await this.touch(x, y);
  }

  async screenshotPng() {
    const r = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(r.data, 'base64');
  }

  // A file of the game's own file system, as bytes.
  async readGameFile(file) {
    const b64 = await this.eval(`(() => { const a = Module.FS.readFile(${JSON.stringify(file)}); let s = '';
      for (let i = 0; i < a.length; i += 8192) s += String.fromCharCode.apply(null, a.subarray(i, i + 8192));
      return btoa(s); })()`);
    return Buffer.from(b64, 'base64');
  }

  async close() { await this.b.send('Target.closeTarget', { targetId: this.targetId }); }
}

module.exports = { Browser, Page, sleep, startChromium, chromiumPath };
