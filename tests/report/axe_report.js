// Runs axe-core over report pages in headless Chromium at a phone's and a desktop's width, and
// measures what axe cannot: how wide the page grows and how small its chart and map text is drawn.
//   node --experimental-websocket axe_report.js [--axe FILE] PAGE.html...
// One JSON line per page and width; exits 1 when any page breaks a rule, 77 (skip) without axe-core.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser, chromiumPath } = require('../web/cdp.js');

const SKIP = 77;
const WIDTHS = [[390, 844], [1280, 900]];
const SMALLEST_TEXT_PX = 11;

function skip(why) {
  console.log(`SKIP: ${why}`);
  process.exit(SKIP);
}

function parseArgs(argv) {
  const cache = process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache');
  const out = { axe: path.join(cache, 'zorbel-axe', 'node_modules', 'axe-core', 'axe.min.js'), pages: [] };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--axe' && i + 1 < argv.length) out.axe = argv[++i];
    else out.pages.push(path.resolve(argv[i]));
  }
  if (out.pages.length === 0) throw new Error('give the report pages to check');
  return out;
}

// In the page: the widest the document grew, and the drawn size of the smallest chart or map text.
const MEASURE = `(() => {
  let smallest = Infinity, where = '';
  for (const t of document.querySelectorAll('svg text')) {
    const m = t.getScreenCTM();
    if (!m || t.getClientRects().length === 0) continue;
    const px = parseFloat(getComputedStyle(t).fontSize) * Math.hypot(m.a, m.b);
    if (px < smallest) { smallest = px; where = (t.closest('svg').id || 'svg') + ': ' + t.textContent; }
  }
  return { pageWidth: document.documentElement.scrollWidth, smallestText: smallest, smallestWhere: where };
})()`;

async function check(browser, axeSource, page, [width, height]) {
  const tab = await browser.newPage({ width, height, ratio: 1, touch: width < 600 });
  try {
    await tab.goto('file://' + page);
    await tab.until('document.readyState === "complete"', 30000, 'the page to load');
    await tab.eval(axeSource + '\n;true');
    const violations = await tab.eval(`axe.run(document, { resultTypes: ['violations'] }).then((r) =>
      r.violations.map((v) => ({ rule: v.id, nodes: v.nodes.length,
                                 first: v.nodes[0] && (v.nodes[0].target.join(' ') + ': ' + v.nodes[0].failureSummary) })))`);
    const measured = await tab.eval(MEASURE);
    return { page: path.basename(page), width, violations, ...measured };
  } finally {
    await tab.close();
  }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  if (!fs.existsSync(args.axe)) skip(`axe-core is not installed at ${args.axe} (tools/setup-debian.sh test installs it)`);
  try { chromiumPath(); } catch (e) { skip(e.message); }
  const axeSource = fs.readFileSync(args.axe, 'utf8');
  const browser = await Browser.launch({ width: 1280, height: 900 });
  let failed = false;
  try {
    for (const page of args.pages) {
      for (const size of WIDTHS) {
        const r = await check(browser, axeSource, page, size);
        const bad = r.violations.length > 0 || r.pageWidth > r.width || r.smallestText < SMALLEST_TEXT_PX;
        failed = failed || bad;
        console.log(JSON.stringify({ ok: !bad, ...r }));
      }
    }
  } finally {
    await browser.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e.stack || String(e)); process.exit(2); });
