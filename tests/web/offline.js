// After one visit the game starts and plays with no network at all: the service worker kept
// every file the page loaded. The network is cut for the page and for the worker's own
// fetches, and the server is stopped as well.
//   node --experimental-websocket offline.js --web DIR
'use strict';
const { parseArgs, needs, run, step, check, checkEqual, sleep } = require('./harness.js');
const { shown, caption, solve, settle, stateUntil, command, closeAlerts } = require('./game.js');

const args = parseArgs();
needs(args);

const OFFLINE = { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };

// The paths in the game's cache, or null before it exists.
const KEPT = `(async () => {
  const name = (await caches.keys()).find((n) => n.startsWith('zorbel-'));
  if (!name) return null;
  return (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname);
})()`;

// What the page loaded, by the page's own list: it must all be kept.
function needed(start) {
  const files = ['/', '/index.html', '/zorbel.js', '/zorbel.wasm'];
  for (const p of start.packages) files.push('/' + p, '/' + p.replace(/\.js$/, '.data'));
  return files;
}

run('offline', async (t) => {
  const server = await t.server(args.web);
  const browser = await t.browser({ width: 640, height: 960 });
  const page = await browser.newPage({ width: 640, height: 960, ratio: 1, touch: false });
  let start;

  await step(`first visit online: ${server.url}`, async () => {
    await page.goto(server.url);
    await page.ready();
    start = await page.eval('window.zorbelStart');
    const want = needed(start);
    const kept = await page.until(`${KEPT}.then((k) => k && ${JSON.stringify(want)}.every((f) => k.includes(f)) && k)`,
      30000, `the service worker to keep ${want.join(' ')}`);
    console.log(`  kept: ${kept.sort().join(' ')}`);
  });

  await step('reload online: the worker controls the page from its start', async () => {
    await page.reload();
    await page.until('!window.zorbelCommand', 15000, 'the old page to go');
    await page.ready();
    checkEqual(await page.eval('Boolean(navigator.serviceWorker.controller)'), true, 'page controlled by the worker');
    checkEqual(await page.eval('navigator.serviceWorker.controller.state'), 'activated', 'worker state');
  });

  await step('cut the network: the page, the service worker, the server', async () => {
    await page.send('Network.emulateNetworkConditions', OFFLINE);
    // The page's conditions do not reach the worker's own fetches: each worker session gets
    // them too, including a worker started again later.
    const cut = new Set();
    const cutWorker = async (sessionId, info) => {
      if (info.type !== 'service_worker' || cut.has(info.targetId)) return;
      cut.add(info.targetId);
      await browser.send('Network.enable', {}, sessionId);
      await browser.send('Network.emulateNetworkConditions', OFFLINE, sessionId);
      console.log(`  worker ${info.url} offline`);
    };
    browser.on((msg) => {
      if (msg.method === 'Target.attachedToTarget') {
        cutWorker(msg.params.sessionId, msg.params.targetInfo).catch((e) => console.log(`  worker session: ${e.message}`));
      }
    });
    await browser.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: true });
    await sleep(300);
    // The worker running now, if auto-attach left it out.
    const { targetInfos } = await browser.send('Target.getTargets');
    const workers = targetInfos.filter((x) => x.type === 'service_worker');
    check(workers.length > 0, `no service worker target among ${targetInfos.map((x) => x.type).join(', ')}`);
    for (const w of workers.filter((x) => !cut.has(x.targetId))) {
      const { sessionId } = await browser.send('Target.attachToTarget', { targetId: w.targetId, flatten: true });
      await cutWorker(sessionId, w);
    }
    // A file the worker never kept goes to the network through the worker's own fetch: with
    // the server still up, only the worker's conditions can make it fail.
    const probe = () => page.eval(`fetch('not-kept-${Date.now()}.txt').then((r) => 'answered ' + r.status, (e) => 'failed: ' + e.message)`);
    let p = await probe();
    check(p.startsWith('failed'), `a fetch of a file never kept, with the server up, ${p}: the worker is still online`);
    console.log(`  a file never kept, the server up: ${p}`);
    await server.stop();
    p = await probe();
    check(p.startsWith('failed'), `a fetch of a file never kept ${p} after the server stopped`);
    console.log(`  the server stopped: ${p}`);
  });

  await step('reload offline: the game starts and plays', async () => {
    page.exceptions.length = 0;
    await page.reload();
    await page.until('!window.zorbelCommand', 15000, 'the old page to go');
    await page.ready();
    const again = await page.eval('window.zorbelStart');
    checkEqual(again.packages, start.packages, 'packages');
    // The rest of the art arrives after the first frame: from the cache too.
    await page.until('window.Module && Module.zorbelArtArriving === false', 30000, 'the rest of the art');
    checkEqual(await page.eval(`getComputedStyle(document.getElementById('problem')).display`), 'none', 'problem line');
    await stateUntil(page, (s) => s.scene === 'menu', 'the menu', 20000);
    await settle(page, { what: 'the menu' });
    await closeAlerts(page);
    for (const [line, there] of [['tap Play', 'WIN1'], ['tap Add', 'LVL_MENU']]) {
      await command(page, line);
      const s = await settle(page, { what: `the screen after ${line}` });
      check(shown(s, there), `${line} did not show ${there}`);
    }
    await command(page, 'tap Level1');
    await stateUntil(page, (s) => s.scene === 'level' && s.game && shown(s, 'beginGame'), 'the play screen', 15000);
    await settle(page, { what: 'the play screen' });
    await command(page, 'tap beginGame');
    const s = await stateUntil(page, (x) => x.game.phase === 'Question' && solve(caption(x, 'LBL')) !== null,
      'a question', 15000);
    const answer = solve(caption(s, 'LBL'));
    check(s.game.spaces.some((sp) => sp.value === answer), `no space shows ${answer}`);
    console.log(`  question "${caption(s, 'LBL')}" (answer ${answer}) on Add level ${s.game.level}`);
    check(page.exceptions.length === 0, `page exceptions: ${page.exceptions.join(' | ')}`);
  });
});
