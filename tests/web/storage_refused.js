// When the browser will not keep the saved data the game still starts and plays, says so
// once in its log with the browser's reason however many saves follow, throws nothing, and
// keeps what is unsaved listed. A refusal that ends lets the next save through.
//   node --experimental-websocket storage_refused.js --web DIR
'use strict';
const { parseArgs, needs, run, step, check, checkEqual, sleep } = require('./harness.js');
const { shown, caption, solve, settle, stateUntil, command } = require('./game.js');

const args = parseArgs();
needs(args);

// Each case: a script run before the page's own, and the reason the log line must give.
// `window.zorbelTestAllows = true` ends a refusal of writes.
const CASES = [
  { name: 'open throws (as in some private windows)', reason: /refused by the test \(open throws\)/,
    script: `indexedDB.open = function () { throw new DOMException('refused by the test (open throws)', 'SecurityError'); };` },
  { name: 'the open request fails', reason: /refused by the test \(open fails\)/,
    script: `indexedDB.open = function () {
      const req = { readyState: 'pending', result: undefined, error: null, source: null, transaction: null };
      setTimeout(() => {
        req.readyState = 'done';
        req.error = new DOMException('refused by the test (open fails)', 'UnknownError');
        const ev = new Event('error', { cancelable: true });
        Object.defineProperty(ev, 'target', { value: req });
        if (req.onerror) req.onerror(ev);
      }, 0);
      return req;
    };` },
  { name: 'no IndexedDB at all', reason: /this browser has no IndexedDB/,
    script: `Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });` },
  // The data loads; then the browser refuses to write: as when the site's data is cleared
  // while the page is open (the connection closes), or the disk is full (the write aborts).
  { name: 'writes throw after a good load', reason: /refused by the test \(write\)/, ends: true,
    script: `{ const open = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (stores, mode) {
        if (mode === 'readwrite' && !window.zorbelTestAllows) throw new DOMException('refused by the test (write)', 'InvalidStateError');
        return open.apply(this, arguments);
      }; }` },
  { name: 'writes abort after a good load', reason: /abort/i, ends: true,
    script: `{ const open = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (stores, mode) {
        const tx = open.apply(this, arguments);
        if (mode === 'readwrite' && !window.zorbelTestAllows) setTimeout(() => tx.abort(), 0);
        return tx;
      }; }` },
];

const FAILED = /^saved data: .*(would not|could not|not saved|not kept|fail)/i;
const AGAIN = 'saved data: the browser keeps it again';

async function toggleSound(page, times) {
  for (let i = 0; i < times; i++) {
    const before = (await page.state()).widgets.SWITCH.value;
    await command(page, 'tap SWITCH');
    await stateUntil(page, (s) => s.widgets.SWITCH.value === !before, 'the switch to turn', 5000);
    // Time for each save's copy to be tried before the next.
    await sleep(300);
  }
}

run('storage-refused', async (t) => {
  const failures = [];
  for (const c of CASES) {
    try {
      await step(c.name, async () => {
        const server = await t.server(args.web);
        const browser = await t.browser({ width: 640, height: 960 });
        const page = await browser.newPage({ width: 640, height: 960, ratio: 1, touch: false });
        await page.send('Page.addScriptToEvaluateOnNewDocument', { source: c.script });
        await page.goto(`${server.url}?nosw&a=--gamenet&a=silent`);
        await page.ready();
        await settle(page, { what: 'the menu' });
        await command(page, 'tap Play');
        await settle(page, { what: 'the operation menu' });
        await command(page, 'tap settings');
        await settle(page, { what: 'the settings window' });
        await toggleSound(page, 5);
        let s = await page.state();
        checkEqual(s.boxes.settings.OnOff, false, 'sound setting held after five turns');
        check(s.boxesUnwritten.settings.includes('OnOff'), `OnOff is not listed unwritten: ${JSON.stringify(s.boxesUnwritten.settings)}`);

        // It plays: the play screen and a question.
        await command(page, 'tap Settings_Window.close');
        await settle(page, { what: 'the operation menu' });
        await command(page, 'tap Add');
        await settle(page, { what: 'the levels window' });
        await command(page, 'tap Level1');
        await stateUntil(page, (x) => x.scene === 'level' && x.game && shown(x, 'beginGame'), 'the play screen', 15000);
        await settle(page, { what: 'the play screen' });
        await command(page, 'tap beginGame');
        s = await stateUntil(page, (x) => x.game.phase === 'Question' && solve(caption(x, 'LBL')) !== null, 'a question', 15000);
        console.log(`  plays: "${caption(s, 'LBL')}"`);

        // What the log says: each fault found is named, then the case fails with them all.
        const problems = [];
        const said = page.console.filter((l) => l.startsWith('saved data'));
        console.log(`  saved data lines: ${JSON.stringify(said)}`);
        const failed = said.filter((l) => FAILED.test(l));
        if (failed.length !== 1) problems.push(`${failed.length} lines about saving failing, not one`);
        else if (!c.reason.test(failed[0])) problems.push(`the line does not give the browser's reason (${c.reason})`);
        if (page.exceptions.length) problems.push(`uncaught in the page: ${page.exceptions.join(' | ')}`);

        if (c.ends) {
          await page.eval('window.zorbelTestAllows = true');
          // New Game? takes touches while it fades out.
          await stateUntil(page, (x) => !x.widgets.WIN2.visible && !x.widgets.WIN2.fading, 'New Game? to go', 5000);
          await command(page, 'tap Go_menu');
          await stateUntil(page, (x) => x.scene === 'menu', 'the menu', 15000);
          await settle(page, { what: 'the menu' });
          await command(page, 'tap Play');
          await settle(page, { what: 'the operation menu' });
          await command(page, 'tap settings');
          await settle(page, { what: 'the settings window' });
          await toggleSound(page, 1);
          try {
            await stateUntil(page, (x) => Object.values(x.boxesUnwritten).every((k) => k.length === 0),
              'every value written', 10000);
            console.log('  the refusal ended: the next save got every value through');
            if (failed.length && !page.console.includes(AGAIN)) problems.push(`no line "${AGAIN}"`);
          } catch {
            const left = (await page.state()).boxesUnwritten;
            problems.push(`the refusal ended, a save followed, and still unwritten after 10 s: ${JSON.stringify(left).slice(0, 120)}`);
          }
        }
        check(problems.length === 0, problems.join('; '));
        await browser.close();
        await server.stop();
      });
    } catch (e) {
      console.log(`  FAILED: ${e.message}`);
      failures.push(c.name);
    }
  }
  check(failures.length === 0, `cases that failed: ${failures.join('; ')}`);
});
