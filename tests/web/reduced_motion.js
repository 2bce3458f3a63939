// The page passes the system's wish for less motion: a first visit then starts without moving
// pictures, and an argument given to the page wins over it.
//   node --experimental-websocket reduced_motion.js --web DIR
'use strict';
const { parseArgs, needs, run, step, checkEqual } = require('./harness.js');

const args = parseArgs();
needs(args);

const CASES = [
  { name: 'the system asks for less motion', media: 'reduce', query: '', motion: false },
  { name: 'the system does not', media: 'no-preference', query: '', motion: true },
  { name: 'an argument given to the page wins', media: 'reduce', query: '&a=--reduced-motion&a=off', motion: true },
];

run('reduced-motion', async (t) => {
  for (const c of CASES) {
    await step(c.name, async () => {
      const server = await t.server(args.web);
      const browser = await t.browser({ width: 390, height: 844 });
      const page = await browser.newPage({ width: 390, height: 844, ratio: 3, touch: true });
      await page.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-reduced-motion', value: c.media }] });
      await page.goto(`${server.url}?nosw&memfs&a=--gamenet&a=silent${c.query}`);
      await page.ready();
      const s = await page.state();
      checkEqual(s.globals.motion, c.motion, 'moving pictures');
    });
  }
});
