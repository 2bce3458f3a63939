// Reading the game off `state` and playing it by real touch, in the page's real time. The
// questions are worked out as the C++ automatic player does.
'use strict';
const { sleep } = require('./cdp.js');
const { check } = require('./harness.js');

// A widget is on the screen only when it and every window holding it are.
function shown(s, name) {
  for (let w = s.widgets[name]; ; w = s.widgets[w.parent]) {
    if (!w || !w.visible || w.alpha <= 0) return false;
    if (!w.parent) return true;
  }
}

function caption(s, name) { return s.widgets[name] ? s.widgets[name].caption : ''; }

// "a op b = ?" for the four signs; null for any other text.
function solve(question) {
  const m = /^\s*(-?\d+)\s+(\+|-|x|÷)\s+(-?\d+)\s+=\s+\?\s*$/.exec(question || '');
  if (!m) return null;
  const a = Number(m[1]), b = Number(m[3]);
  switch (m[2]) {
    case '+': return a + b;
    case '-': return a - b;
    case 'x': return a * b;
    default: return b !== 0 && a % b === 0 ? a / b : null;
  }
}

// What a still screen shows of its widgets; equal twice over a while means nothing moves.
function widgetPicture(s) {
  const parts = [s.scene, s.alerts.length];
  for (const [name, w] of Object.entries(s.widgets)) {
    parts.push([name, w.visible, w.alpha, w.fading, w.x, w.y, w.w, w.h, w.caption, w.enabled, w.icon, w.value]);
  }
  return JSON.stringify(parts);
}

// Waits until no widget fades or moves for quietMs; the state then.
async function settle(page, { quietMs = 500, timeoutMs = 20000, what = 'the screen to settle' } = {}) {
  const end = Date.now() + timeoutMs;
  let last = null, since = Date.now();
  for (;;) {
    const s = await page.state();
    const picture = widgetPicture(s);
    const fading = Object.values(s.widgets).some((w) => w.fading);
    if (picture !== last || fading || s.scene === 'loadmenu') { last = picture; since = Date.now(); }
    else if (Date.now() - since >= quietMs) return s;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (scene ${s.scene})`);
    await sleep(100);
  }
}

// Polls `state` until test(state) holds; that state.
async function stateUntil(page, test, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const s = await page.state();
    if (test(s)) return s;
    if (Date.now() > end) {
      throw new Error(`timed out waiting for ${what}; scene ${s.scene}; page exceptions: ${page.exceptions.join(' | ') || 'none'}`);
    }
    await sleep(100);
  }
}

// A real touch at a point of the 320 x 480 content.
async function touchContent(page, cx, cy) {
  const [x, y] = await page.pagePoint(cx, cy);
  await page.touch(x, y);
}

// A real touch on a widget that is on the screen.
async function touchShown(page, name) {
  const s = await page.state();
  check(shown(s, name), `${name} is not on the screen (scene ${s.scene})`);
  await page.touchWidget(name);
}

// The close box is the square in a window's top-right corner, as tall as its caption bar:
// a point 10 in from that corner lies inside it.
async function touchClose(page, windowName) {
  const s = await page.state();
  check(shown(s, windowName), `${windowName} is not on the screen`);
  const w = s.widgets[windowName];
  await touchContent(page, w.x + w.w - 10, w.y + 10);
}

// Through the automation commands (which act as the native program's do); fails on an answer not ok.
async function command(page, line) {
  const a = await page.command(line);
  check(a && a.ok, `${line} -> ${JSON.stringify(a)}`);
  return a;
}

// Closes the alerts open now (the game network's login report) by their first button.
async function closeAlerts(page) {
  for (let i = 0; i < 4; i++) {
    const s = await page.state();
    if (s.alerts.length === 0) return;
    await command(page, 'alert 1');
  }
}

// Presses Begin and plays the game to its end, marking each question's answer with `mark`
// (mark(page, spaceId, space) -> whether the mark took) and pressing buttons with press(page, name).
// What it did: turns [{question, answer, target}], the bonus, the end state.
async function playGame(page, { mark, press, periodMs }) {
  await press(page, 'beginGame');
  // A window fading out still takes touches: the board is free once New Game? is gone.
  await stateUntil(page, (s) => !shown(s, 'WIN2') && !s.widgets.WIN2.fading, 'the game to begin');
  const turns = [];
  let bonus = null;
  // Six cubes of seven moves at most, and the bonus.
  const end = Date.now() + periodMs * 45 + 20000;
  while (Date.now() < end) {
    const s = await page.state();
    const g = s.game;
    check(g, `the play screen went away (scene ${s.scene})`);
    if (shown(s, 'WIN2')) return { turns, bonus, end: s, failed: caption(s, 'Current_score') === 'Fail' };
    if (shown(s, 'Bonus')) {
      if (!bonus) {
        const question = caption(s, 'Bonus_Q');
        const answer = solve(question);
        check(answer !== null, `bonus question "${question}" cannot be read`);
        const buttons = [1, 2, 3, 4].map((i) => caption(s, `bonus_Button${i}`).trim());
        const right = buttons.indexOf(String(answer));
        check(right >= 0, `bonus "${question}": no button shows ${answer} (${buttons.join(', ')})`);
        console.log(`  bonus ${question} -> ${answer}, button ${right + 1}`);
        bonus = { question, answer, button: right + 1, pressedAt: 0 };
      }
      // Pressed again only if the window is still there a while later (still fading in).
      if (Date.now() - bonus.pressedAt > 1000) {
        bonus.pressedAt = Date.now();
        await press(page, `bonus_Button${bonus.button}`);
      }
    } else if (g.phase === 'Question' && g.canMark) {
      const question = caption(s, 'LBL');
      let t = turns[turns.length - 1];
      if (!t || t.question !== question || t.judged !== g.turns.length) {
        const answer = solve(question);
        check(answer !== null, `question "${question}" cannot be read`);
        const sp = g.spaces.find((x) => x.value === answer);
        check(sp, `question "${question}": no space shows ${answer}`);
        t = { question, answer, target: sp.id, judged: g.turns.length, marked: false };
        turns.push(t);
      }
      // The question's window takes a touch over it and hides; the next try gets through.
      if (!t.marked) t.marked = await mark(page, t.target, space(g, t.target));
    }
    await sleep(100);
  }
  throw new Error(`the game did not end in time; ${turns.length} questions seen`);
}

function space(g, id) { return g.spaces.find((sp) => sp.id === id); }

// Marks by real touch: the mark took when the space shows as marked and selected.
async function markByTouch(page, id, sp) {
  await touchContent(page, sp.x, sp.y);
  let took = false;
  for (let i = 0; i < 4 && !took; i++) {
    if (i > 0) await sleep(50);
    const s = await page.state();
    const now = s.game && space(s.game, id);
    took = Boolean(now && now.isSelected && now.marked && s.game.lastSpaceSelected === id);
  }
  console.log(`  touched space ${id} at (${sp.x}, ${sp.y}): ${took ? 'marked' : 'not taken, again'}`);
  return took;
}

module.exports = { shown, caption, solve, settle, stateUntil, touchContent, touchShown, touchClose, command,
                   closeAlerts, playGame, markByTouch };
