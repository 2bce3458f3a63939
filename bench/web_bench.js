// The browser build measured in headless Chromium, side by side with the native program:
// frame work and CPU over automatic games, time from navigation to the first frame, and
// bytes transferred. Prints one JSON object (the figures) as its last line on stdout.
//
//   node --experimental-websocket bench/web_bench.js --web DIR [--web-simd DIR] --native WINDOW_DRIVER
//        [--seconds S] [--runs N] [--part loads|games|profile]
//
// The native program (window_driver game) draws in the X display of DISPLAY. --part profile
// prints where the page's main thread spends a game; a build linked with --profiling-funcs
// gives the functions' names.
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const SERVE = path.join(__dirname, '..', 'tools', 'web', 'serve.py');
const DATA_DIR = '/home/web_user/.local/share/Tarnwick/Zorbel';
// The native game's settings (bench/window_driver.cpp windowArgs), for the page.
// As the native driver's (developer mode: a player's game stops at the offline alert).
const GAME_ARGS = ['--epoch', '1700000000', '--ads', 'off', '--gamenet', 'silent', '--debug', 'on'];
const DESK = { width: 640, height: 960, ratio: 1, touch: false, name: '640x960@1' };
const PHONE = { width: 390, height: 844, ratio: 3, touch: true, name: '390x844@3' };

function log(line) { process.stderr.write(line + '\n'); }

// ---- a small DevTools client ----
// Its own, not tests/web's, so that the figures do not move when the tests' driver does;
// Chromium is started the same way.
const { startChromium } = require('../tests/web/cdp.js');

class Browser {
  static async launch() {
    const { proc, profile, wsUrl } = await startChromium();
    const b = new Browser(proc, profile);
    b.ws = new WebSocket(wsUrl);
    await new Promise((r, j) => { b.ws.addEventListener('open', r); b.ws.addEventListener('error', j); });
    b.ws.addEventListener('message', (m) => {
      const msg = JSON.parse(m.data);
      const p = msg.id && b.pending.get(msg.id);
      if (p) {
        b.pending.delete(msg.id);
        if (msg.error) p.reject(new Error(p.method + ': ' + msg.error.message)); else p.resolve(msg.result);
      } else if (msg.method === 'Runtime.exceptionThrown' && b.pages.has(msg.sessionId)) {
        const d = msg.params.exceptionDetails;
        b.pages.get(msg.sessionId).exceptions.push(d.exception?.description || d.text);
      } else {
        b.network(msg);
      }
    });
    // Service workers held at their start until their network is watched, so that what
    // they fetch while installing counts too.
    await b.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: true, flatten: true,
                                           filter: [{ type: 'service_worker' }] });
    return b;
  }

  // Bytes received over the network, as Chromium counts them (headers too), for the page's
  // requests the worker did not answer and for the worker's own.
  network(msg) {
    const p = msg.params;
    if (msg.method === 'Target.attachedToTarget' && p.targetInfo.type === 'service_worker') {
      this.workers.add(p.sessionId);
      this.send('Network.enable', {}, p.sessionId).catch(() => {})
        .then(() => this.send('Runtime.runIfWaitingForDebugger', {}, p.sessionId)).catch(() => {});
    } else if (msg.method === 'Network.responseReceived') {
      this.requests.set(msg.sessionId + p.requestId, { url: p.response.url, fromWorker: Boolean(p.response.fromServiceWorker),
        cached: Boolean(p.response.fromDiskCache) });
    } else if (msg.method === 'Network.loadingFinished') {
      const r = this.requests.get(msg.sessionId + p.requestId);
      if (!r || r.fromWorker || r.cached) return;
      this.received.push({ at: performance.now(), worker: this.workers.has(msg.sessionId), bytes: p.encodedDataLength,
        file: new URL(r.url).pathname.split('/').pop() || 'index.html' });
    }
  }

  // What was received from the index `from` of the received list on.
  bytesSince(from) {
    const out = { bytes: 0, page: 0, worker: 0, files: {} };
    for (const r of this.received.slice(from)) {
      out.bytes += r.bytes;
      out[r.worker ? 'worker' : 'page'] += r.bytes;
      const k = (r.worker ? 'worker: ' : 'page: ') + r.file;
      const f = out.files[k] || (out.files[k] = { bytes: 0, count: 0 });
      f.bytes += r.bytes;
      f.count++;
    }
    return out;
  }

  constructor(proc, profile) {
    this.proc = proc; this.profile = profile; this.id = 0; this.pending = new Map(); this.pages = new Map();
    this.workers = new Set(); this.requests = new Map(); this.received = [];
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

  async newPage(vp) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    this.pages.set(sessionId, page);
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    await page.send('Network.enable');
    await page.send('Emulation.setDeviceMetricsOverride', { width: vp.width, height: vp.height,
      deviceScaleFactor: vp.ratio, mobile: vp.touch });
    if (vp.touch) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    return page;
  }

  async close() {
    try { await this.send('Browser.close'); } catch { /* gone already */ }
    await Promise.race([new Promise((r) => this.proc.on('exit', r)), sleep(5000)]);
    try { this.proc.kill('SIGKILL'); } catch { /* ended */ }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(b, session) { this.b = b; this.session = session; this.exceptions = []; }
  send(method, params) { return this.b.send(method, params, this.session); }
  async goto(url) { await this.send('Page.navigate', { url }); }
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error('in the page: ' + (r.exceptionDetails.exception?.description || r.exceptionDetails.text));
    return r.result.value;
  }
  async until(expression, timeoutMs, what) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      let v;
      try { v = await this.eval(expression); } catch { v = undefined; }
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}; page exceptions: ${this.exceptions.join(' | ') || 'none'}`);
      await sleep(25);
    }
  }
  // The first frame: zorbelStart appears in the same call that draws it.
  ready(timeoutMs = 60000) { return this.until('window.zorbelCommand && window.zorbelStart', timeoutMs, 'the first frame'); }
  async command(line) {
    const text = await this.eval(`window.zorbelCommand(${JSON.stringify(line)})`);
    return text === '' ? null : JSON.parse(text);
  }
}

// ---- the local server ----

// tools/web/serve.py on a free port.
class Server {
  static async start(root) {
    const proc = spawn('python3', [SERVE, '--root', root, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    const port = await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error('serve.py did not start')), 15000);
      proc.stdout.on('data', (d) => {
        out += d;
        const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
        if (m) { clearTimeout(timer); resolve(Number(m[1])); }
      });
      proc.on('exit', (code) => { clearTimeout(timer); reject(new Error(`serve.py ended with ${code}`)); });
    });
    return new Server(proc, port);
  }
  constructor(proc, port) { this.proc = proc; this.port = port; this.url = `http://127.0.0.1:${port}/`; }
  stop() { try { this.proc.kill('SIGTERM'); } catch { /* ended */ } }
}

// ---- CPU of a process tree ----

function statFields(pid) {
  try {
    const s = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return s.slice(s.lastIndexOf(')') + 2).split(' ');
  } catch { return null; }
}

const TICK = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout.trim()) || 100;

// CPU seconds of a process and all its descendants, every thread: each one's utime+stime,
// plus the reaped children's (cutime+cstime), so that a helper process that ended in the
// span still counts, once, in its parent.
function treeCpu(root) {
  const children = new Map();
  const stats = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const f = statFields(name);
    if (!f) continue;
    const pid = Number(name), ppid = Number(f[1]);
    stats.set(pid, f);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
  }
  let ticks = 0, count = 0;
  const threads = {};
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    const f = stats.get(pid);
    if (!f) continue;
    count++;
    ticks += Number(f[11]) + Number(f[12]) + Number(f[13]) + Number(f[14]);
    todo.push(...(children.get(pid) || []));
    // Where it goes: each thread by its process's kind and its own name.
    let kind = 'browser';
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
      const type = cmd.find((a) => a.startsWith('--type='));
      const sub = cmd.find((a) => a.startsWith('--utility-sub-type='));
      if (type) kind = type.slice(7) + (sub ? ':' + sub.slice(19).split('.').pop() : '');
      else if (!/chrom/.test(path.basename(cmd[0] || ''))) kind = path.basename(cmd[0] || String(pid));
    } catch { /* gone */ }
    let tids = [];
    try { tids = fs.readdirSync(`/proc/${pid}/task`); } catch { /* gone */ }
    for (const tid of tids) {
      try {
        const t = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = t.slice(t.indexOf('(') + 1, t.lastIndexOf(')'));
        const g = t.slice(t.lastIndexOf(')') + 2).split(' ');
        const key = `${kind} ${name}`;
        threads[key] = (threads[key] || 0) + (Number(g[11]) + Number(g[12])) / TICK;
      } catch { /* gone */ }
    }
  }
  return { seconds: ticks / TICK, processes: count, threads };
}

// The threads that took the most CPU between two readings, in seconds per minute.
function topThreads(a, b, took, n = 8) {
  return Object.entries(b.threads).map(([k, v]) => [k, (v - (a.threads[k] || 0)) * 60 / took])
    .filter(([, v]) => v > 0).sort((x, y) => y[1] - x[1]).slice(0, n)
    .map(([k, v]) => `${k} ${v.toFixed(2)}`);
}

// ---- what the page runs ----

// Put into every document before its own scripts. The frame work: each call of a callback
// the page hands requestAnimationFrame (Emscripten's main loop asks for every frame through
// the global one), timed with performance.now() around it, the canvas's putImageData
// calls inside it timed and counted too; a frame that put a box is one the game drew.
// Timing from outside the C++ sees the whole turn, SDL's and Emscripten's share included;
// a long-animation-frame observer would see only frames over 50 ms, and tracing would load
// the page it measures. The automatic player is tests/play/auto_player.hpp's playGame,
// ported, taking the page's real time for its waits.
const PAGE_SCRIPT = String.raw`(() => {
  const rec = { on: false, work: [], put: [], boxes: [], area: [], longTasks: 0 };
  window.__bench = rec;
  let putMs = 0, boxes = 0, area = 0;
  const proto = CanvasRenderingContext2D.prototype, put = proto.putImageData;
  proto.putImageData = function () {
    const t = performance.now();
    try { return put.apply(this, arguments); } finally {
      putMs += performance.now() - t; boxes++;
      area += arguments[0].width * arguments[0].height;
    }
  };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (cb) {
    return raf(function (ts) {
      const t = performance.now();
      putMs = 0; boxes = 0; area = 0;
      try { cb(ts); } finally {
        if (rec.on) { rec.work.push(performance.now() - t); rec.put.push(putMs); rec.boxes.push(boxes); rec.area.push(area); }
      }
    });
  };
  try {
    new PerformanceObserver((l) => { if (rec.on) rec.longTasks += l.getEntries().length; }).observe({ type: 'longtask' });
  } catch (e) { /* not in this browser */ }

  const TimeUp = {};
  rec.play = function (spanMs) {
    const deadline = performance.now() + spanMs;
    const stats = { games: 0, finished: 0, turns: 0, tapped: 0, commandMs: 0, commands: 0, error: '' };
    rec.stats = stats;
    const run = (line) => {
      const t = performance.now();
      const text = window.zorbelCommand(line);
      stats.commandMs += performance.now() - t; stats.commands++;
      return text ? JSON.parse(text) : null;
    };
    const wait = (ms) => new Promise((resolve, reject) => {
      const left = deadline - performance.now();
      if (left <= 0) { reject(TimeUp); return; }
      setTimeout(() => (performance.now() >= deadline ? reject(TimeUp) : resolve()), Math.max(0, Math.min(ms, left)));
    });
    const visible = (s, n) => Boolean(s.widgets[n] && s.widgets[n].visible);
    const caption = (s, n) => (s.widgets[n] ? s.widgets[n].caption : '');
    const solve = (q) => {
      const m = /^\s*(-?\d+)\s+(\+|-|x|\u00f7)\s+(-?\d+)\s+=\s+\?\s*$/.exec(q || '');
      if (!m) return null;
      const a = Number(m[1]), b = Number(m[3]);
      if (m[2] === '+') return a + b;
      if (m[2] === '-') return a - b;
      if (m[2] === 'x') return a * b;
      return b !== 0 && a % b === 0 ? a / b : null;
    };
    const tapSpace = async (id) => {
      for (let attempt = 0; attempt < 8; attempt++) {
        if (attempt > 0) await wait(100);
        const a = run('tapspace ' + id);
        if (a && a.hit === 'space' + id) return true;
      }
      return false;
    };
    const playGame = async () => {
      let s = run('state');
      const T = s.game.T;
      run('tap beginGame');
      stats.games++;
      for (let turn = 0; turn <= 60; turn++) {
        s = run('state');
        if (visible(s, 'Bonus')) {
          const answer = solve(caption(s, 'Bonus_Q'));
          for (let i = 1; i <= 4; i++) {
            if (answer !== null && caption(s, 'bonus_Button' + i) === String(answer)) { run('tap bonus_Button' + i); break; }
          }
          run('state');
          stats.finished++;
          return;
        }
        if (visible(s, 'WIN2') || !s.game.canMark) return;
        const t = s.t;
        const answer = solve(caption(s, 'LBL'));
        const sp = answer === null ? null : s.game.spaces.find((x) => x.value === answer);
        stats.turns++;
        if (sp && await tapSpace(sp.id)) stats.tapped++;
        const now = run('state').t;
        await wait(t + T - now);
      }
    };
    rec.done = (async () => {
      try {
        for (;;) { await playGame(); await wait(500); }
      } catch (e) {
        if (e !== TimeUp) stats.error = String(e && e.stack || e);
      }
      rec.on = false;
      return stats;
    })();
    rec.on = true;
  };
})();`;

// ---- figures ----

function pct(values, p) {
  if (!values.length) return NaN;
  const v = [...values].sort((a, b) => a - b);
  const rank = Math.ceil((p / 100) * v.length);
  return v[Math.min(Math.max(rank, 1), v.length) - 1];
}

function median(values) {
  const v = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!v.length) return NaN;
  const m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// ---- loads: first frames and bytes ----

function pageUrl(server, query) { return server.url + (query ? '?' + query : ''); }

const KEPT_JS = `(async () => {
  const names = await caches.keys();
  if (!names.length) return false;
  const c = await caches.open(names[0]);
  const have = new Set((await c.keys()).map((r) => './' + new URL(r.url).pathname.split('/').pop()));
  const want = ['./zorbel.js', './zorbel.wasm'].concat(zorbelStart.packages.flatMap((p) => ['./' + p, './' + p.replace(/\\.js$/, '.data')]));
  return want.every((f) => have.has(f)) && !Module.zorbelArtArriving;
})()`;

const PAGE_BYTES_JS = `performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
  .reduce((n, e) => n + (e.transferSize || 0), 0)`;

// One visit of each kind in fresh profiles: cold without the service worker; then a first
// visit with it, its bytes once the worker has kept the files, and the next navigation.
async function loadRun(server, vp, settleMs) {
  const out = {};
  let b = await Browser.launch();
  try {
    const p = await b.newPage(vp);
    await p.goto(pageUrl(server, 'nosw'));
    const s = await p.ready();
    out.coldMs = s.firstFrameMs;
    out.coldBytes = s.firstFrameBytes;
    out.scale = s.scale;
    out.screen = s.screen;
    await p.until('!Module.zorbelArtArriving', 60000, 'the rest of the art');
    out.coldAllBytes = b.bytesSince(0).bytes;
  } finally { await b.close(); }

  b = await Browser.launch();
  try {
    const p = await b.newPage(vp);
    const from = b.received.length;
    await p.goto(pageUrl(server, ''));
    const s = await p.ready();
    out.firstVisitMs = s.firstFrameMs;
    out.firstVisitBytes = s.firstFrameBytes;
    await p.until(KEPT_JS, 60000, 'the service worker to keep the files');
    await sleep(settleMs);
    out.pageBytes = await p.eval(PAGE_BYTES_JS);
    const got = b.bytesSince(from);
    out.allBytes = got.bytes;
    out.workerBytes = got.worker;
    out.allFiles = got.files;
    await p.goto(pageUrl(server, ''));
    await p.until('!window.zorbelStart', 15000, 'the old page to go');
    const w = await p.ready();
    out.swMs = w.firstFrameMs;
    out.swBytes = w.firstFrameBytes;
    out.swControlled = await p.eval('Boolean(navigator.serviceWorker.controller)');
    out.exceptions = p.exceptions.slice(0, 4);
  } finally { await b.close(); }
  return out;
}

// The page at its still menu, as the native program's idle-menu figure: CPU, and what its
// frames do while nothing moves.
async function idleRun(server, vp, seconds) {
  const b = await Browser.launch();
  try {
    const p = await b.newPage(vp);
    await p.send('Page.addScriptToEvaluateOnNewDocument', { source: PAGE_SCRIPT });
    await p.goto(pageUrl(server, 'nosw'));
    await p.ready();
    await p.until('!Module.zorbelArtArriving && zorbelCommand("state").includes(\'"scene":"menu"\')', 60000, 'the menu');
    await sleep(3000);
    const a = treeCpu(b.proc.pid);
    const t0 = performance.now();
    await p.eval('__bench.on = true');
    await sleep(seconds * 1000);
    const r = await p.eval('(() => { const r = __bench; r.on = false; return { work: r.work, boxes: r.boxes }; })()');
    const took = (performance.now() - t0) / 1000;
    const c = treeCpu(b.proc.pid);
    return { cpuPerMin: (c.seconds - a.seconds) * 60 / took, frames: r.work.length, drawn: r.boxes.filter((x) => x > 0).length,
      workPerMin: r.work.reduce((x, y) => x + y, 0) / 1000 * 60 / took, seconds: took, threads: topThreads(a, c, took, 6) };
  } finally { await b.close(); }
}

// ---- games ----

// The saved data of the native game (every level open up to 14 of each operation, as
// bench/bench_app.hpp allLevelsOpen), in the store's own table.
function savedDb() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorbel-bench-saved-'));
  const file = path.join(dir, 'zorbel.db');
  const py = `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript("CREATE TABLE box_values (box TEXT NOT NULL, key TEXT NOT NULL, kind TEXT NOT NULL, value,"
                 " PRIMARY KEY (box, key)) WITHOUT ROWID;"
                 "CREATE TABLE posted_scores (board TEXT NOT NULL, score REAL NOT NULL, posted INTEGER NOT NULL);"
                 "CREATE INDEX posted_scores_by_board ON posted_scores (board, score DESC, posted);")
for op in ("add", "sub", "mult", "div"):
    for n in range(1, 15):
        db.execute("INSERT INTO box_values VALUES ('scores', ?, 'number', 100)", (f"{op}Level{n}",))
db.commit()
db.close()
`;
  const r = spawnSync('python3', ['-c', py, file], { encoding: 'utf8' });
  try {
    if (r.status !== 0) throw new Error('could not make the saved data: ' + r.stderr);
    return fs.readFileSync(file);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Puts the saved data where the page's IndexedDB file system (IDBFS) loads it from.
function putSavedJs(bytes) {
  return `new Promise((resolve, reject) => {
    const req = indexedDB.open(${JSON.stringify(DATA_DIR)}, 21);
    req.onupgradeneeded = () => req.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    req.onerror = () => reject(String(req.error));
    req.onsuccess = () => {
      const contents = Uint8Array.from(atob(${JSON.stringify(bytes.toString('base64'))}), (c) => c.charCodeAt(0));
      const tx = req.result.transaction(['FILE_DATA'], 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188, contents }, ${JSON.stringify(DATA_DIR + '/zorbel.db')});
      tx.oncomplete = () => { req.result.close(); resolve(true); };
      tx.onerror = () => reject(String(tx.error));
    };
  })`;
}

// A page at Division level 15's play screen, as the native driver enters it.
async function gameBrowser(server, saved, name) {
  const b = await Browser.launch();
  try {
    const p = await b.newPage(DESK);
    await p.goto(server.url + 'manifest.webmanifest');
    await p.until('document.readyState === "complete"', 15000, 'a page of the site');
    await p.eval(putSavedJs(saved));
    await p.send('Page.addScriptToEvaluateOnNewDocument', { source: PAGE_SCRIPT });
    await p.goto(pageUrl(server, GAME_ARGS.map((a) => 'a=' + encodeURIComponent(a)).join('&')));
    await p.ready();
    await p.until('zorbelCommand("state").includes(\'"scene":"menu"\') && !Module.zorbelArtArriving', 30000, 'the menu');
    await sleep(1500);
    for (let i = 0; i < 4 && (await p.command('state')).alerts.length; i++) await p.command('alert 1');
    for (const [line, ms] of [['tap Play', 400], ['tap Division', 400], ['tap Level15', 1000]]) {
      const a = await p.command(line);
      if (!a || !a.ok) throw new Error(`${name}: ${line} -> ${JSON.stringify(a)}`);
      await sleep(ms);
    }
    const s = await p.command('state');
    if (s.scene !== 'level' || s.game.operation !== 'Division' || s.game.level !== 15) {
      throw new Error(`${name}: the play screen of Division 15 did not come up (scene ${s.scene})`);
    }
    return { b, p, name };
  } catch (e) {
    await b.close();
    throw e;
  }
}

function lineReader(stream) {
  let buf = '';
  const waiting = [];
  const lines = [];
  stream.setEncoding('utf8');
  stream.on('data', (d) => {
    buf += d;
    let i;
    while ((i = buf.indexOf('\n')) >= 0) {
      lines.push(buf.slice(0, i));
      buf = buf.slice(i + 1);
    }
    while (waiting.length && lines.length) waiting.shift()(lines.shift());
  });
  return (timeoutMs) => new Promise((resolve, reject) => {
    if (lines.length) { resolve(lines.shift()); return; }
    const t = setTimeout(() => reject(new Error('no line from the native program in time')), timeoutMs);
    waiting.push((l) => { clearTimeout(t); resolve(l); });
  });
}

function field(line, key) {
  const w = line.split(/\s+/);
  const i = w.indexOf(key);
  return i >= 0 ? Number(w[i + 1]) : NaN;
}

// The browser builds and the native driver in the same game, for the same span, at once.
async function gameRun(servers, native, saved, seconds) {
  const pages = [];
  let nat = null;
  try {
    for (const [name, server] of servers) pages.push(await gameBrowser(server, saved, name));
    nat = spawn(native, ['game', '--seconds', String(seconds), '--window', '640x960'],
                { stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
    const readLine = lineReader(nat.stdout);
    const first = await readLine(60000);
    if (!first.startsWith('game-start')) throw new Error('the native game did not start: ' + first);
    const t0 = performance.now();
    const cpu0 = pages.map((x) => treeCpu(x.b.proc.pid));
    const nat0 = treeCpu(nat.pid);
    await Promise.all(pages.map((x) => x.p.eval(`__bench.play(${seconds * 1000})`)));
    await sleep(seconds * 1000 - (performance.now() - t0));
    const took = (performance.now() - t0) / 1000;
    const cpu1 = pages.map((x) => treeCpu(x.b.proc.pid));
    const nat1 = treeCpu(nat.pid);
    const end = await readLine(30000);
    if (!end.startsWith('game-end')) throw new Error('the native game did not end: ' + end);
    const out = { took, native: { cpuPerMin: (nat1.seconds - nat0.seconds) * 60 / took, ownCpuPerMin: field(end, 'cpu-s-per-minute'),
      frameP99: field(end, 'frame-ms-p99'), games: field(end, 'games-finished'), frames: field(end, 'frames-drawn') }, web: {} };
    for (let i = 0; i < pages.length; i++) {
      const { p, name } = pages[i];
      const stats = await p.eval('__bench.done');
      const r = await p.eval(`(() => { const r = __bench; return { work: r.work, put: r.put, boxes: r.boxes, area: r.area, longTasks: r.longTasks }; })()`);
      // The slow frames beside the rest: how much of the canvas they put.
      const slow = pct(r.work, 95);
      const share = (k) => r.area[k] / (640 * 960);
      const slowIdx = r.work.map((_, k) => k).filter((k) => r.work[k] >= slow && r.boxes[k] > 0);
      const restIdx = r.work.map((_, k) => k).filter((k) => r.work[k] < slow && r.boxes[k] > 0);
      const drawn = r.work.filter((_, k) => r.boxes[k] > 0);
      const drawnPut = r.put.filter((_, k) => r.boxes[k] > 0);
      out.web[name] = {
        cpuPerMin: (cpu1[i].seconds - cpu0[i].seconds) * 60 / took,
        processes: cpu1[i].processes,
        threads: topThreads(cpu0[i], cpu1[i], took),
        frames: r.work.length, drawnFrames: drawn.length,
        all: { p50: pct(r.work, 50), p95: pct(r.work, 95), p99: pct(r.work, 99), max: pct(r.work, 100) },
        drawn: { p50: pct(drawn, 50), p95: pct(drawn, 95), p99: pct(drawn, 99), max: pct(drawn, 100) },
        putDrawn: { p50: pct(drawnPut, 50), p99: pct(drawnPut, 99) },
        workS: r.work.reduce((a, x) => a + x, 0) / 1000,
        slowFrames: { from: slow, count: slowIdx.length, areaShare: median(slowIdx.map(share)),
          restAreaShare: median(restIdx.map(share)), fullShare: r.area.filter((a) => a >= 0.9 * 640 * 960).length / Math.max(1, drawn.length) },
        boxesPerDrawn: drawn.length ? r.boxes.reduce((a, x) => a + x, 0) / drawn.length : 0,
        longTasks: r.longTasks,
        player: stats,
        pageBytes: await p.eval(PAGE_BYTES_JS),
        exceptions: p.exceptions.slice(0, 4),
      };
      if (stats.error) throw new Error(`${name}: the automatic player failed: ${stats.error}`);
    }
    return out;
  } finally {
    if (nat && nat.exitCode === null) nat.kill('SIGTERM');
    for (const x of pages) await x.b.close();
  }
}

// Where the page's main thread spends an automatic game: the sampling profiler's self time
// by function (a look, not a figure: the profiler itself slows the page).
async function profileRun(server, saved, seconds) {
  const x = await gameBrowser(server, saved, 'profile');
  try {
    await x.p.send('Profiler.enable');
    await x.p.send('Profiler.setSamplingInterval', { interval: 250 });
    await x.p.send('Profiler.start');
    await x.p.eval(`__bench.play(${seconds * 1000})`);
    await x.p.eval('__bench.done');
    const { profile } = await x.p.send('Profiler.stop');
    const self = new Map();
    const dt = profile.timeDeltas;
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    let total = 0;
    for (let i = 0; i < profile.samples.length; i++) {
      const n = byId.get(profile.samples[i]);
      const f = n.callFrame;
      const key = `${f.functionName || '(anonymous)'} ${path.basename(f.url || '')}`.trim();
      const ms = (dt[i + 1] || 0) / 1000;
      self.set(key, (self.get(key) || 0) + ms);
      total += ms;
    }
    const top = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 25);
    return { totalMs: total, top: top.map(([k, v]) => [k, v, v / total]) };
  } finally {
    await x.b.close();
  }
}

// ---- main ----

function parse(argv) {
  const o = { seconds: 60, runs: 5, part: 'all' };
  for (let i = 0; i < argv.length; i++) {
    const k = argv[i], v = argv[i + 1];
    if (k === '--web') o.web = v;
    else if (k === '--web-simd') o.simd = v;
    else if (k === '--native') o.native = v;
    else if (k === '--seconds') o.seconds = Number(v);
    else if (k === '--runs') o.runs = Number(v);
    else if (k === '--part') o.part = v;
    else throw new Error(`unknown argument ${k}`);
    i++;
  }
  if (!o.web || !o.native) throw new Error('give --web DIR and --native WINDOW_DRIVER');
  return o;
}

// A run that failed (the build may be replaced while it loads) is tried again.
async function retried(what, fn, tries = 3) {
  for (let i = 1; ; i++) {
    try { return await fn(); } catch (e) {
      if (i >= tries) throw e;
      log(`web bench: ${what} failed (${String(e.message || e).slice(0, 300)}); tried again`);
      await sleep(2000);
    }
  }
}

function built(dir) { return dir && fs.existsSync(path.join(dir, 'zorbel.wasm')) && fs.existsSync(path.join(dir, 'zorbel.js')); }

async function main() {
  const o = parse(process.argv.slice(2));
  if (!built(o.web)) throw new Error(`${o.web} has no browser build (cmake --build --preset web)`);
  const result = { seconds: o.seconds, runs: o.runs, loads: {}, games: [] };
  const servers = [['web', await Server.start(o.web)]];
  if (o.simd && built(o.simd)) servers.push(['simd', await Server.start(o.simd)]);
  else if (o.simd) log(`web bench: ${o.simd} has no browser build; the SIMD rows are left out`);
  try {
    for (const vp of o.part === 'all' || o.part === 'loads' ? [DESK, PHONE] : []) {
      result.loads[vp.name] = [];
      for (let i = 0; i < o.runs; i++) {
        const r = await retried(`load ${vp.name} run ${i + 1}`, () => loadRun(servers[0][1], vp, 5000));
        log(`web bench: load ${vp.name} run ${i + 1}: cold ${r.coldMs.toFixed(0)} ms ${r.coldBytes} B, ` +
            `first visit ${r.firstVisitMs.toFixed(0)} ms, worker's cache ${r.swMs.toFixed(0)} ms, all ${r.allBytes} B (page ${r.pageBytes} B)`);
        result.loads[vp.name].push(r);
      }
      const idle = await retried(`idle menu ${vp.name}`, () => idleRun(servers[0][1], vp, 10));
      log(`web bench: idle menu ${vp.name}: cpu ${idle.cpuPerMin.toFixed(2)} s/min, ${idle.drawn} of ${idle.frames} frames drawn`);
      result.idle = result.idle || {};
      result.idle[vp.name] = idle;
    }
    const saved = savedDb();
    if (o.part === 'profile') {
      for (const [name, server] of servers) {
        const r = await profileRun(server, saved, o.seconds);
        log(`web bench: ${name}: main thread's samples, ${(r.totalMs / 1000).toFixed(1)} s in all; self time:`);
        for (const [k, v, share] of r.top) log(`  ${(share * 100).toFixed(1).padStart(5)} %  ${(v / 1000).toFixed(2).padStart(6)} s  ${k}`);
      }
    }
    for (let i = 0; i < (o.part === 'loads' || o.part === 'profile' ? 0 : o.runs); i++) {
      const g = await retried(`game run ${i + 1}`, () => gameRun(servers, o.native, saved, o.seconds));
      const parts = Object.entries(g.web).map(([n, w]) => `${n} cpu ${w.cpuPerMin.toFixed(2)} s/min, drawn p99 ${w.drawn.p99.toFixed(2)} ms ` +
        `(${w.drawnFrames}/${w.frames} frames, ${w.player.finished} games)`);
      log(`web bench: game run ${i + 1}: native cpu ${g.native.cpuPerMin.toFixed(2)} s/min (own ${g.native.ownCpuPerMin.toFixed(2)}), ` +
          `p99 ${g.native.frameP99.toFixed(2)} ms; ${parts.join('; ')}`);
      result.games.push(g);
    }
  } finally {
    for (const [, s] of servers) s.stop();
  }
  const sum = { loads: {}, games: {} };
  for (const [name, runs] of Object.entries(result.loads)) {
    const m = (k) => median(runs.map((r) => r[k]));
    sum.loads[name] = { coldMs: m('coldMs'), swMs: m('swMs'), firstVisitMs: m('firstVisitMs'), coldBytes: m('coldBytes'),
      allMin: Math.min(...runs.map((r) => r.allBytes)), allMax: Math.max(...runs.map((r) => r.allBytes)),
      firstVisitBytes: m('firstVisitBytes'), allBytes: m('allBytes'), workerBytes: m('workerBytes'), coldAllBytes: m('coldAllBytes'), pageBytes: m('pageBytes'), scale: runs[0].scale,
      screen: runs[0].screen, allFiles: runs.reduce((a, r) => (r.allBytes > a.allBytes ? r : a)).allFiles, coldRuns: runs.map((r) => r.coldMs), swRuns: runs.map((r) => r.swMs),
      swControlled: runs.every((r) => r.swControlled) };
  }
  sum.games.native = { cpuPerMin: median(result.games.map((g) => g.native.cpuPerMin)),
    ownCpuPerMin: median(result.games.map((g) => g.native.ownCpuPerMin)), frameP99: median(result.games.map((g) => g.native.frameP99)),
    runs: result.games.map((g) => g.native.cpuPerMin), games: result.games.map((g) => g.native.games) };
  for (const [name] of servers) {
    const ws = result.games.map((g) => g.web[name]);
    if (!ws.length) continue;
    const m = (f) => median(ws.map(f));
    sum.games[name] = { cpuPerMin: m((w) => w.cpuPerMin), runs: ws.map((w) => w.cpuPerMin),
      p50: m((w) => w.drawn.p50), p95: m((w) => w.drawn.p95), p99: m((w) => w.drawn.p99), max: m((w) => w.drawn.max),
      allP50: m((w) => w.all.p50), allP95: m((w) => w.all.p95), allP99: m((w) => w.all.p99),
      putP50: m((w) => w.putDrawn.p50), putP99: m((w) => w.putDrawn.p99), boxes: m((w) => w.boxesPerDrawn),
      workPerMin: m((w) => w.workS * 60 / o.seconds), slowFrames: ws[ws.length >> 1].slowFrames,
      frames: m((w) => w.frames), drawnFrames: m((w) => w.drawnFrames), longTasks: m((w) => w.longTasks),
      games: m((w) => w.player.finished), commandMs: m((w) => w.player.commandMs), p99Runs: ws.map((w) => w.drawn.p99),
      pageBytes: m((w) => w.pageBytes), processes: m((w) => w.processes), threads: ws[ws.length >> 1].threads,
      player: ws.map((w) => w.player) };
  }
  sum.idle = result.idle || {};
  sum.exceptions = [...Object.values(result.loads).flat().flatMap((r) => r.exceptions),
    ...result.games.flatMap((g) => Object.values(g.web).flatMap((w) => w.exceptions))].slice(0, 8);
  result.summary = sum;
  process.stdout.write(JSON.stringify(result) + '\n');
}

main().catch((e) => { log('web bench: ' + (e.stack || e)); process.exit(1); });
