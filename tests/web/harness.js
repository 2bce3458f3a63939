// What every browser test needs: its arguments, the skip rule, the local server, a browser,
// and checks that say what they looked at.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser, sleep, chromiumPath } = require('./cdp.js');

const SKIP = 77;
const SERVE = path.join(__dirname, '..', '..', 'tools', 'web', 'serve.py');

// --web DIR (the built page) and --native FILE (the headless program), as CMake passes them.
function parseArgs(argv = process.argv.slice(2)) {
  const out = {};
  for (let i = 0; i < argv.length; i++) {
    const m = /^--(web|native)$/.exec(argv[i]);
    if (!m || i + 1 >= argv.length) throw new Error(`unknown argument ${argv[i]} (give --web DIR and --native FILE)`);
    out[m[1]] = path.resolve(argv[++i]);
  }
  return out;
}

function skip(why) {
  console.log(`SKIP: ${why}`);
  process.exit(SKIP);
}

// Skips, saying why, when the page was not built, there is no browser, or the native
// program a comparison needs is missing.
function needs({ web, native }, { nativeToo = false } = {}) {
  if (!web) skip('no --web folder given');
  if (!fs.existsSync(path.join(web, 'zorbel.wasm'))) skip(`${web}/zorbel.wasm is missing: build the web preset first (cmake --build --preset web)`);
  try { chromiumPath(); } catch (e) { skip(e.message); }
  if (nativeToo && !(native && fs.existsSync(native))) skip(`the native program ${native || '(none given)'} is missing`);
}

// tools/web/serve.py on a port the system picks, so that test runs can overlap.
class Server {
  static async start(root) {
    const proc = spawn('python3', [SERVE, '--root', root, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let err = '';
    proc.stderr.on('data', (d) => { err += d; });
    const port = await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error('serve.py did not start: ' + err)), 15000);
      proc.stdout.on('data', (d) => {
        out += d;
        const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
        if (m) { clearTimeout(timer); resolve(Number(m[1])); }
      });
      proc.on('exit', (code) => { clearTimeout(timer); reject(new Error(`serve.py ended with ${code}: ${err}`)); });
    });
    return new Server(proc, port);
  }

  constructor(proc, port) { this.proc = proc; this.port = port; this.url = `http://127.0.0.1:${port}/`; }

  async stop() {
    if (this.proc.exitCode !== null || this.proc.signalCode !== null) return;
    const ended = new Promise((r) => this.proc.on('exit', r));
    this.proc.kill('SIGTERM');
    await Promise.race([ended, sleep(5000)]);
    if (this.proc.exitCode === null && this.proc.signalCode === null) this.proc.kill('SIGKILL');
  }
}

class CheckFailed extends Error {}

function check(ok, message) {
  if (!ok) throw new CheckFailed(message);
}

// JSON with each object's keys in order, so that equal values print alike.
function canonical(v) {
  return JSON.stringify(v, (k, x) => (x && typeof x === 'object' && !Array.isArray(x)
    ? Object.fromEntries(Object.keys(x).sort().map((key) => [key, x[key]])) : x));
}

function checkEqual(actual, expected, what) {
  const a = canonical(actual), e = canonical(expected);
  check(a === e, `${what}: ${a}, expected ${e}`);
  console.log(`  ok: ${what} = ${a}`);
}

// One named step: its name and time on the way in and out, its failure with the name.
async function step(name, fn) {
  const t0 = Date.now();
  console.log(`- ${name}`);
  try {
    const v = await fn();
    console.log(`  done in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
    return v;
  } catch (e) {
    e.message = `${name}: ${e.message}`;
    throw e;
  }
}

// Runs a test body with a server, a browser and a temporary folder, cleaned up whatever
// happens; exit status 1 with the failure printed.
async function run(name, body) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `zorbel-${name}-`));
  const open = { servers: [], browsers: [] };
  const ctx = {
    dir,
    async server(root) { const s = await Server.start(root); open.servers.push(s); return s; },
    async browser(opts) { const b = await Browser.launch(opts); open.browsers.push(b); return b; },
  };
  const t0 = Date.now();
  let status = 0;
  try {
    await body(ctx);
    console.log(`PASS ${name} in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  } catch (e) {
    console.log(`FAIL ${name}: ${e instanceof CheckFailed ? e.message : e.stack || e}`);
    status = 1;
  } finally {
    for (const b of open.browsers) await b.close();
    for (const s of open.servers) await s.stop();
    // What differed stays for a look; a clean run leaves nothing behind.
    if (status === 0 && !ctx.keepDir) fs.rmSync(dir, { recursive: true, force: true });
    else console.log(`files of this run: ${dir}`);
  }
  process.exit(status);
}

module.exports = { parseArgs, needs, skip, Server, check, checkEqual, step, run, sleep, CheckFailed };
