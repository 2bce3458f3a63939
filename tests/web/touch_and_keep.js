// A player's first visit on a phone: menus, the sound switch and a whole level by real touch
// events; after a reload the best score, the next level and the sound setting are still there.
//   node --experimental-websocket touch_and_keep.js --web DIR [--viewport 390x844@3]
'use strict';
const { parseArgs, needs, run, step, check, checkEqual } = require('./harness.js');
const { shown, caption, settle, stateUntil, touchShown, touchClose, playGame, markByTouch } = require('./game.js');

const argv = process.argv.slice(2);
const vi = argv.indexOf('--viewport');
const viewport = vi >= 0 ? argv.splice(vi, 2)[1] : '390x844@3';
const vm = /^(\d+)x(\d+)@(\d+(?:\.\d+)?)$/.exec(viewport);
if (!vm) throw new Error(`--viewport ${viewport}: give WxH@RATIO`);
const [width, height, ratio] = [Number(vm[1]), Number(vm[2]), Number(vm[3])];
const args = parseArgs(argv);
needs(args);

// Level button icons: locked, open, completed.
const LOCKED = 20, OPEN = 9, DONE = 15;

function levelButtons(s, n) {
  const out = [];
  for (let i = 1; i <= n; i++) {
    const b = s.widgets[`Level${i}`];
    out.push({ level: i, icon: b.icon, enabled: b.enabled });
  }
  return out;
}

async function openAddLevels(page) {
  await touchShown(page, 'Play');
  let s = await settle(page, { what: 'the operation menu' });
  check(shown(s, 'WIN1'), 'Play did not open the operation menu');
  await touchShown(page, 'Add');
  s = await settle(page, { what: 'the levels window' });
  check(shown(s, 'LVL_MENU'), 'Add did not open the levels window');
  checkEqual(s.menu.plusVar, true, 'Add chosen');
  return s;
}

run(`touch-and-keep-${width}x${height}-${ratio}`, async (t) => {
  const server = await t.server(args.web);
  const browser = await t.browser({ width, height });
  const page = await browser.newPage({ width, height, ratio, touch: true });
  // The login report's OK button has no place in `state`, so it could not be touched: no report.
  const url = `${server.url}?nosw&a=--gamenet&a=silent`;
  let best = 0;

  await step(`load ${url} at ${width}x${height} CSS px, ratio ${ratio}, touch`, async () => {
    await page.goto(url);
    await page.ready();
    const start = await page.eval('window.zorbelStart');
    const s = await settle(page, { what: 'the menu' });
    checkEqual(s.scene, 'menu', 'scene');
    // The content keeps its 2:3 shape and fills the page's width or height.
    const c = s.window.content;
    check(Math.abs(c.w * 3 - c.h * 2) <= 3, `content ${JSON.stringify(c)} is not 2:3`);
    check(Math.abs(c.w - width) <= 1 || Math.abs(c.h - height) <= 1, `content ${JSON.stringify(c)} does not fill ${width}x${height}`);
    // The game's screen is the content in device pixels.
    checkEqual([s.device.screenWidth, s.device.screenHeight], start.screen, 'device screen');
    check(Math.abs(c.w * ratio - start.screen[0]) <= ratio && Math.abs(c.h * ratio - start.screen[1]) <= ratio,
          `screen ${start.screen} is not the content ${c.w}x${c.h} at ratio ${ratio}`);
    // A phone counts in points: both viewports here are phones, whatever their device pixels.
    checkEqual(s.device.pixelRatio, ratio, 'pixel ratio handed to the game');
    checkEqual([s.globals.isTablet, s.globals.GUIScale], [false, 1], 'a phone, at full GUI scale');
    console.log(`  screen ${start.screen.join('x')}, art @${start.scale}x, content ${JSON.stringify(c)}`);
    checkEqual(s.boxes.settings.OnOff, true, 'sound on at first');
    checkEqual(s.boxes.scores.addLevel1, 0, 'no best of Add level 1 yet');
  });

  await step('turn the sound off in the Settings window by touch', async () => {
    await touchShown(page, 'Play');
    let s = await settle(page, { what: 'the operation menu' });
    await touchShown(page, 'settings');
    s = await settle(page, { what: 'the settings window' });
    check(shown(s, 'Settings_Window'), 'settings did not open the Settings window');
    checkEqual(s.widgets.SWITCH.value, true, 'sound switch before');
    await touchShown(page, 'SWITCH');
    s = await stateUntil(page, (x) => x.widgets.SWITCH.value === false, 'the switch to go off', 5000);
    checkEqual(caption(s, 'OnOff'), 'Sound : Off', 'switch caption');
    checkEqual(s.boxes.settings.OnOff, false, 'saved setting');
    checkEqual(s.volume, 0, 'volume');
    await touchClose(page, 'Settings_Window');
    s = await settle(page, { what: 'the settings window to close' });
    check(!shown(s, 'Settings_Window'), 'the close box did not close the Settings window');
    check(shown(s, 'WIN1'), 'the operation menu is not back');
  });

  await step('Add, Level 1 by touch', async () => {
    await touchShown(page, 'Add');
    let s = await settle(page, { what: 'the levels window' });
    checkEqual(levelButtons(s, 3).map((b) => b.icon), [OPEN, LOCKED, LOCKED], 'level icons of a fresh start');
    await touchShown(page, 'Level1');
    s = await stateUntil(page, (x) => x.scene === 'level' && shown(x, 'beginGame'), 'the play screen', 15000);
    s = await settle(page, { what: 'the play screen' });
    checkEqual([s.game.operation, s.game.level], ['Add', 1], 'game');
  });

  await step('play the level by touch, through the bonus', async () => {
    const period = (await page.state()).game.T;
    const g = await playGame(page, { mark: markByTouch, press: touchShown, periodMs: period });
    check(!g.failed, 'the game ended in Fail');
    check(g.bonus, 'the game ended without the bonus question');
    const end = g.end.game;
    const judged = end.turns.map((x) => x.result);
    checkEqual(judged, g.turns.map(() => 'hit'), 'every question judged a hit');
    checkEqual(end.bonus && end.bonus.correct, true, 'bonus judged correct');
    // Each hit scores the id of its space; the bonus adds its answer.
    const want = g.turns.reduce((sum, x) => sum + x.target, 0) + g.bonus.answer;
    checkEqual(end.score, want, 'score');
    best = end.score;
    checkEqual(caption(g.end, 'High_score'), `Best IQ = ${best}`, 'best shown');
    checkEqual(g.end.boxes.scores.addLevel1, best, 'best held');
  });

  await step('wait until every value is in IndexedDB', async () => {
    const s = await stateUntil(page, (x) => Object.values(x.boxesUnwritten).every((keys) => keys.length === 0),
      'boxesUnwritten to empty', 15000);
    checkEqual(s.boxesUnwritten, { settings: [], scores: [], myRate: [] }, 'boxesUnwritten');
  });

  await step('reload: the best, the next level and the sound setting stay', async () => {
    page.console.length = 0;
    await page.reload();
    await page.until('!window.zorbelCommand', 15000, 'the old page to go');
    await page.ready();
    let s = await settle(page, { what: 'the menu after the reload' });
    checkEqual(s.boxes.scores.addLevel1, best, 'best of Add level 1');
    checkEqual(s.boxes.settings.OnOff, false, 'sound setting');
    checkEqual(s.widgets.SWITCH.value, false, 'sound switch');
    checkEqual(s.volume, 0, 'volume');
    s = await openAddLevels(page);
    checkEqual(levelButtons(s, 3), [{ level: 1, icon: DONE, enabled: true }, { level: 2, icon: OPEN, enabled: true },
                                    { level: 3, icon: LOCKED, enabled: false }], 'levels 1 to 3');
    // The opened level plays, by touch as well.
    await touchShown(page, 'Level2');
    s = await stateUntil(page, (x) => x.scene === 'level' && x.game && shown(x, 'beginGame'), 'level 2', 15000);
    checkEqual([s.game.operation, s.game.level], ['Add', 2], 'game');
    check(page.exceptions.length === 0, `page exceptions: ${page.exceptions.join(' | ')}`);
  });
});
