// The browser draws each still screen as the native program does: the same commands reach
// the same screens in both (same device profile, screen and epoch), and the game's own
// screenshots of them are compared pixel by pixel.
//   node --experimental-websocket screens_match_native.js --web DIR --native FILE
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { parseArgs, needs, run, step, check } = require('./harness.js');
const { shown, settle, stateUntil, command } = require('./game.js');
const { decodePng, encodePng } = require('./png.js');

const args = parseArgs();
needs(args, { nativeToo: true });

const EPOCH = 1700000000;
const SCREEN = '640x960';

// Each screen: the commands that lead there from the one before, and what shows it is there.
const SCREENS = [
  { name: 'menu', lines: ['alert 1'], there: (s) => s.scene === 'menu' && s.alerts.length === 0 },
  { name: 'operations', lines: ['tap Play'], there: (s) => s.widgets.WIN1.visible },
  { name: 'levels', lines: ['tap Add'], there: (s) => s.widgets.LVL_MENU.visible },
  { name: 'settings', lines: ['tap LVL_MENU.close', 'tap settings'], there: (s) => s.widgets.Settings_Window.visible },
  { name: 'play', lines: ['tap Settings_Window.close', 'tap Add', 'tap Level1'],
    there: (s) => s.scene === 'level' && s.widgets.beginGame && s.widgets.WIN2.visible },
];

// The native run: each command followed by time enough for its transitions to end.
function nativeShots(dir) {
  const lines = ['wait 4400'];
  for (const sc of SCREENS) {
    for (const l of sc.lines) lines.push(l, 'wait 2000');
    lines.push(`screenshot ${path.join(dir, `native-${sc.name}.png`)}`);
  }
  const script = path.join(dir, 'native.script');
  fs.writeFileSync(script, lines.join('\n') + '\n');
  const data = fs.mkdtempSync(path.join(dir, 'native-data-'));
  const out = execFileSync(args.native, ['--headless', '--device', 'web', '--screen', SCREEN, '--epoch', String(EPOCH),
    '--data', data, '--script', script], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 60000 });
  const answers = out.trim().split('\n').map((l) => JSON.parse(l));
  const failed = answers.filter((a) => !a.ok);
  check(failed.length === 0, `native answers not ok: ${JSON.stringify(failed)}`);
}

// The smallest widget box (in screen pixels) holding each differing pixel, to tell what
// differs: "Add" (its caption) or the background under none.
function whereDiffers(points, s, scale) {
  const boxes = Object.entries(s.widgets).filter(([name]) => shown(s, name))
    .map(([name, w]) => ({ name, caption: w.caption, x0: w.x * scale, y0: w.y * scale, x1: (w.x + w.w) * scale,
                           y1: (w.y + w.h) * scale, area: w.w * w.h }))
    .sort((p, q) => p.area - q.area);
  const counts = new Map();
  for (const [x, y] of points) {
    const b = boxes.find((q) => x >= q.x0 && x < q.x1 && y >= q.y0 && y < q.y1);
    const key = b ? `${b.name}${b.caption ? ` "${b.caption.trim()}"` : ''}` : '(no widget)';
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  return [...counts].sort((p, q) => q[1] - p[1]).map(([k, n]) => `${k}: ${n}`).join(', ');
}

// Counts the pixels that differ and their bounding box; the mask shows them in red over a
// faint copy of the screen.
function compare(a, b) {
  check(a.width === b.width && a.height === b.height, `sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let count = 0, worst = 0, left = Infinity, top = Infinity, right = -1, bottom = -1;
  const points = [];
  const mask = Buffer.alloc(a.width * a.height * 4);
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const i = (y * a.width + x) * 4;
      let d = 0;
      for (let c = 0; c < 4; c++) d = Math.max(d, Math.abs(a.rgba[i + c] - b.rgba[i + c]));
      mask[i] = d ? 255 : a.rgba[i] >> 2; mask[i + 1] = d ? 0 : a.rgba[i + 1] >> 2;
      mask[i + 2] = d ? 0 : a.rgba[i + 2] >> 2; mask[i + 3] = 255;
      if (d === 0) continue;
      count++;
      points.push([x, y]);
      worst = Math.max(worst, d);
      left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
    }
  }
  return { count, worst, points, box: count ? { left, top, right, bottom } : null,
           mask: { width: a.width, height: a.height, rgba: mask } };
}

// A still screen may still hold a loop (the board's shimmer shows through the rounded corners
// of New Game?), caught by each clock in its own phase; the page's clock is real. So the
// browser shoots again, a loop's worth and more, until one shot matches the native one.
const SHOTS = 12;

async function gameShot(page, what) {
  await command(page, 'screenshot /tmp/shot.png');
  const bytes = await page.readGameFile('/tmp/shot.png');
  return { bytes, image: decodePng(bytes, what) };
}

// Prints what differs from `want` and where, and keeps the pictures; its name for the failures.
// What two builds of the same drawing may differ by: a few pixels, one level each.
const ROUNDING = { levels: 1, pixels: 32 };

function report(t, name, r, shots, moved, s, files) {
  const b = r.box;
  const diffFile = path.join(t.dir, `diff-${name}.png`);
  fs.writeFileSync(diffFile, encodePng(r.mask));
  const animated = r.points.filter(([x, y]) => moved.has(y * r.mask.width + x)).length;
  console.log(`  DIFFERENT in each of ${shots} shots; the closest: ${r.count} pixels (by up to ${r.worst} of 255), ` +
              `in x ${b.left}..${b.right}, y ${b.top}..${b.bottom}`);
  console.log(`    ${animated} of them changed between the browser's shots (animation), ` +
              `${r.count - animated} never did (the drawing differs)`);
  console.log(`    by widget: ${whereDiffers(r.points, s, r.mask.width / 320)}`);
  console.log(`    ${[diffFile, ...files].join('\n    ')}`);
  return name;
}

run('screens-match-native', async (t) => {
  await step(`native: ${args.native} --device web --screen ${SCREEN} --epoch ${EPOCH}`, async () => nativeShots(t.dir));

  const server = await t.server(args.web);
  const browser = await t.browser({ width: 640, height: 960 });
  const page = await browser.newPage({ width: 640, height: 960, ratio: 1, touch: false });
  const failures = [];

  await page.goto(`${server.url}?nosw&memfs&a=--epoch&a=${EPOCH}`);
  await page.ready();
  const start = await page.eval('window.zorbelStart');
  check(start.screen.join('x') === SCREEN, `the page's screen is ${start.screen.join('x')}, not ${SCREEN}`);
  // The art after the first frame's arrives while the menu opens: all of it, before any shot.
  await page.until('Module.zorbelArtArriving === false', 30000, 'the rest of the art');
  await stateUntil(page, (s) => s.scene === 'menu' && s.alerts.length > 0, 'the login report', 20000);

  for (const sc of SCREENS) {
    await step(`${sc.name}: ${sc.lines.join(', ')}`, async () => {
      for (const l of sc.lines) {
        await command(page, l);
        await settle(page, { what: `the screen after ${l}` });
      }
      const s = await page.state();
      check(sc.there(s), `${sc.lines.join(', ')} did not lead to the ${sc.name} screen`);
      const nativeFile = path.join(t.dir, `native-${sc.name}.png`);
      const native = decodePng(fs.readFileSync(nativeFile), `native ${sc.name}`);

      // The game's own screenshot against the native program's.
      let best = null, first = null, shots = 0;
      const moved = new Set();
      while (shots < SHOTS && !(best && best.r.count === 0)) {
        const shot = await gameShot(page, `browser ${sc.name}`);
        shots++;
        // What changes between the browser's own shots is animation.
        if (first) for (const [x, y] of compare(first, shot.image).points) moved.add(y * shot.image.width + x);
        else first = shot.image;
        const r = compare(native, shot.image);
        if (!best || r.count < best.r.count) best = { r, bytes: shot.bytes };
      }
      const webFile = path.join(t.dir, `browser-${sc.name}.png`);
      fs.writeFileSync(webFile, best.bytes);
      if (best.r.count === 0) {
        console.log(`  identical to the native program's${shots > 1 ? ` (shot ${shots})` : ''}`);
      } else if (best.r.worst <= ROUNDING.levels && best.r.count <= ROUNDING.pixels) {
        // The same drawing code on another C library: a few antialiased edge pixels of a
        // caption come out one level apart under the page's own C and maths libraries.
        report(t, sc.name, best.r, shots, moved, s, [nativeFile, webFile]);
        console.log(`  within rounding (${best.r.count} pixels at most ${best.r.worst} level apart)`);
      } else {
        failures.push(report(t, sc.name, best.r, shots, moved, s, [nativeFile, webFile]));
      }

      // What the page shows is what the game drew: the canvas got every box that changed.
      let seen = null, pairs = 0;
      while (pairs < SHOTS && !(seen && seen.r.count === 0)) {
        const raw = await page.screenshotPng();
        const shot = await gameShot(page, `browser ${sc.name}`);
        pairs++;
        const r = compare(shot.image, decodePng(raw, `page ${sc.name}`));
        if (!seen || r.count < seen.r.count) seen = { r, raw, bytes: shot.bytes };
      }
      if (seen.r.count === 0) {
        console.log(`  the page shows the game's frame exactly${pairs > 1 ? ` (pair ${pairs})` : ''}`);
      } else {
        const pageFile = path.join(t.dir, `page-${sc.name}.png`), frameFile = path.join(t.dir, `frame-${sc.name}.png`);
        fs.writeFileSync(pageFile, seen.raw);
        fs.writeFileSync(frameFile, seen.bytes);
        console.log('  the page against the game\'s own frame:');
        failures.push(report(t, `${sc.name}-page`, seen.r, pairs, moved, s, [frameFile, pageFile]));
      }
    });
  }
  if (failures.length) t.keepDir = true;
  check(failures.length === 0, `screens that differ: ${failures.join(', ')}`);
});
