// The virtual pendant used from the keys alone, in the system's Chromium:
// a long program in the program view, the focus through key presses,
// dialogs and acknowledgements, fields stepped with Up and Down, the forms
// of a chosen user mode, the watch list and the arm's drawing, at three
// window sizes.
//
//   node pendant-keys.test.mjs --tool PATH/orvaform --source REPO --out DIR
//
// Exit status 0 passed, 1 failed, 77 skipped (no browser). Screenshots go
// to DIR; the timings of the long program are printed.
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { launchPendant, loadChromium } from './harness.mjs';

const { values: args } = parseArgs({
  options: { tool: { type: 'string' }, source: { type: 'string' }, out: { type: 'string' },
             browser: { type: 'string', default: '/usr/bin/chromium' } },
});

const chromium = await loadChromium(args.browser);
mkdirSync(args.out, { recursive: true });

// A program of 100,000 lines in 83,000 entries (77,332 plain lines and
// 5,666 inline-form commands of four lines each, the first with two lines
// more), about 1.8 MB, with its data file.
const LONG_ENTRIES = 83000;
function longProgram() {
  const lines = ['DEF conveyor( )'];
  const forms = 5666;
  const plain = LONG_ENTRIES - 2 - forms;
  const every = plain / forms;
  let made = 0;
  for (let i = 0; i < plain; i++) {
    const point = `XSTATION${i % 4 + 1}`;
    lines.push(i % 3 === 0 ? `LIN ${point} C_DIS` : i % 3 === 1 ? `PTP ${point}` : `COUNT=COUNT+${i % 97} ; part`);
    if (made < forms && i >= (made + 1) * every - 1) {
      const force = 5 * (made % 20);
      lines.push(`;FOLD GRIPPER(CLOSE,${force},0.5)`, `GRIPPER_CLOSE(${force}, 0.5)`, 'DWELL 0.5');
      if (made === 0) lines.push('; the conveyor', '; waits here');
      lines.push(';ENDFOLD');
      made++;
    }
  }
  lines.push('END');
  const data = ['DEFDAT CONVEYOR PUBLIC', 'DECL INT COUNT=0'];
  for (let s = 1; s <= 4; s++) data.push(`DECL E6POS XSTATION${s}={X ${400 + 60 * s},Y ${-300 + 150 * s},Z 500,A 0,B 90,C 0,E1 0,E2 0}`);
  data.push('ENDDAT');
  return { source: `${lines.join('\n')}\n`, data: `${data.join('\n')}\n`, lineCount: lines.length };
}

function startPendant(programs) {
  return launchPendant(args.tool, ['--programs', programs,
                                  '--packages', join(args.source, 'examples/packages'), '--port', '0']);
}

const work = mkdtempSync(join(tmpdir(), 'orvaform-keys-'));
const programs = join(work, 'programs');
cpSync(join(args.source, 'examples/programs'), programs, { recursive: true });
const long = longProgram();
assert.equal(long.lineCount, 100000);
writeFileSync(join(programs, 'R1/Program/conveyor.src'), long.source);
writeFileSync(join(programs, 'R1/Program/conveyor.dat'), long.data);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const active = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);

// Presses Tab (or Shift+Tab) until the element of selector has the focus.
async function tabTo(page, selector, back = false) {
  for (let i = 0; i < 60; i++) {
    if (await page.evaluate((s) => document.activeElement?.matches(s), selector)) return;
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  throw new Error(`Tab never reached ${selector} (the focus is on ${await active(page)})`);
}

// Changes the focused select with the arrow keys until it shows value.
async function choose(page, value) {
  for (let i = 0; i < 20; i++) {
    if (await page.evaluate(() => document.activeElement.value) === value) return;
    await page.keyboard.press('ArrowDown');
  }
  throw new Error(`the select never showed ${value}`);
}

const pendant = await startPendant(programs);
const browser = await chromium.launch({ executablePath: args.browser, args: ['--no-sandbox'] });
let failed = false;
try {
  // ---- the long program: open it, then move through it with the keys ----
  {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    page.setDefaultTimeout(20000);
    await page.goto(pendant.address);
    await page.locator('#connection.live').waitFor();
    let started = Date.now();
    await page.selectOption('#programs', 'R1/Program/conveyor.src');
    await page.waitForFunction((n) => document.querySelector('#lines').getAttribute('aria-label')?.includes(`${n} lines`),
                               LONG_ENTRIES);
    await page.locator('#lines li[data-entry="1"]', { hasText: 'DEF conveyor' }).waitFor();
    const opened = Date.now() - started;

    // Each key press: the page's work for it (the handler, then style and
    // layout of what it changed), and the time from the key's event to the
    // start of the frame that shows it.
    await page.evaluate(() => {
      window.keyWork = [];
      window.keyFrames = [];
      document.addEventListener('keydown', (event) => {
        const at = event.timeStamp;
        requestAnimationFrame((frame) => window.keyFrames.push(frame - at));
      }, true);
      window.addEventListener('keydown', (event) => {
        void document.querySelector('#lines li.selected')?.getBoundingClientRect();
        window.keyWork.push({ key: event.key, ms: performance.now() - event.timeStamp });
      });
    });
    await page.focus('#lines');
    for (let i = 0; i < 60; i++) await page.keyboard.press('ArrowDown');
    await page.locator('#lines li.selected[data-entry="61"]').waitFor();
    for (const key of ['PageDown', 'PageDown', 'End', 'ArrowUp', 'Home', 'End']) await page.keyboard.press(key);
    await page.locator(`#lines li.selected[data-entry="${LONG_ENTRIES}"]`, { hasText: 'END' }).waitFor();
    await page.waitForFunction(() => window.keyFrames.length >= 66);
    const frames = await page.evaluate(() => window.keyFrames);
    const work = await page.evaluate(() => window.keyWork);
    const keyWork = work.map((w) => w.ms);
    const arrows = work.filter((w) => w.key === 'ArrowDown').map((w) => w.ms);
    const jumps = work.filter((w) => w.key !== 'ArrowDown').map((w) => `${w.key} ${w.ms.toFixed(1)}`);
    // Only the rows in sight are in the page, whatever the program's length.
    const rows = await page.locator('#lines li').count();
    assert.ok(rows > 10 && rows < 200, `${rows} rows in the page`);
    // A fold opened near the end shows its code; the row after it moves down.
    for (let i = 0; i < 30 && !(await page.locator('#lines li.selected.form-line').count()); i++) {
      await page.keyboard.press('ArrowUp');
    }
    const fold = Number(await page.evaluate(() => document.querySelector('#lines li.selected.form-line').dataset.entry));
    const topOf = (n) => page.evaluate((e) => document.querySelector(`#lines li[data-entry="${e}"]`).offsetTop, n);
    const before = await topOf(fold + 1) - await topOf(fold);
    await page.keyboard.press('+');
    await page.locator('#lines li.selected .code', { hasText: 'DWELL 0.5' }).waitFor();
    assert.equal(await topOf(fold + 1) - await topOf(fold), 3 * before, 'the opened fold takes three rows more');
    await page.screenshot({ path: join(args.out, 'keys-long-program.png') });
    console.log(`program of ${long.lineCount} lines (${LONG_ENTRIES} entries, ${(long.source.length / 1e6).toFixed(2)} MB): ` +
                `opened in ${opened} ms; over ${frames.length} keys, work per key median ${median(keyWork).toFixed(1)} ms, ` +
                `max ${Math.max(...keyWork).toFixed(1)} ms; key to the frame that shows it median ` +
                `${median(frames).toFixed(1)} ms, max ${Math.max(...frames).toFixed(1)} ms; ${rows} rows in the page`);
    console.log(`work per Down key: first ${arrows[0].toFixed(1)} ms, then median ${median(arrows.slice(1)).toFixed(1)} ms, ` +
                `max ${Math.max(...arrows.slice(1)).toFixed(1)} ms; ` +
                `the jumps: ${jumps.join(' ms, ')} ms`);
    // The goals are 1 s and 16 ms; the bounds are loose so a loaded machine does not fail the test.
    assert.ok(opened < 15000, `opening took ${opened} ms`);
    assert.ok(median(frames) < 250, `a key press took ${median(frames)} ms`);
    await page.close();
  }

  // ---- keyboard only, at three window sizes ----
  for (const [width, height] of [[800, 600], [480, 800], [1920, 1200]]) {
    const size = `${width}x${height}`;
    const page = await browser.newPage({ viewport: { width, height } });
    page.setDefaultTimeout(10000);
    await page.goto(pendant.address);
    await page.locator('#connection.live').waitFor();
    assert.equal(await active(page), 'lines', `${size}: the program view has the focus at first`);

    await tabTo(page, '#programs', true);
    await choose(page, 'R1/Program/pick.src');
    await page.locator('#lines li[data-entry="3"]', { hasText: 'PTP XPICK' }).waitFor();
    await tabTo(page, '#lines');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');  // opens GRIPPER(OPEN,40,0.5)
    await page.locator('#field-7').waitFor();
    // The "current field" frame is where the focus is, and follows it.
    const framed = () => page.evaluate(() => [...document.querySelectorAll('#inlineform .focus')].map((f) => f.id));
    const focused = await active(page);
    assert.deepEqual(await framed(), [focused], `${size}: the frame is on the focused field`);
    await page.keyboard.press('ArrowRight');
    assert.equal(await active(page), 'field-7');
    assert.deepEqual(await framed(), ['field-7']);
    await page.keyboard.press('ArrowUp');  // 40 + STEP 5
    await page.locator('#program-line', { hasText: 'GRIPPER(OPEN,45,0.5)' }).waitFor();
    assert.equal(await active(page), 'field-7', `${size}: the focus stays on the field after a change`);
    await page.keyboard.press('Escape');
    await page.locator('#form-panel').waitFor({ state: 'hidden' });
    assert.equal(await active(page), 'lines');

    // The layout: nothing wider than the window, the program view in sight.
    const layout = await page.evaluate(() => {
      const lines = document.querySelector('#lines').getBoundingClientRect();
      return { scrollWidth: document.documentElement.scrollWidth, top: lines.top, bottom: lines.bottom,
               height: lines.height };
    });
    assert.ok(layout.scrollWidth <= width, `${size}: the page is ${layout.scrollWidth} px wide`);
    assert.ok(layout.top < height && layout.height >= 150, `${size}: program view at ${layout.top}, ${layout.height} px high`);
    if (height >= 1200) assert.ok(layout.height > 700, `${size}: the program view uses the height (${layout.height} px)`);

    // A status key: after the press the focus is still on the key.
    await tabTo(page, '#key-GRIP_CLOSE');
    await page.keyboard.press('Enter');
    await page.locator('#key-GRIP_CLOSE .bottom', { hasText: 'TRUE' }).waitFor();
    assert.equal(await active(page), 'key-GRIP_CLOSE', `${size}: the focus stays on the key`);
    await tabTo(page, '#key-GRIP_OPEN', true);
    await page.keyboard.press('Enter');
    await page.locator('#key-GRIP_CLOSE .bottom', { hasText: 'FALSE' }).waitFor();
    assert.equal(await active(page), 'key-GRIP_OPEN');

    // A dialog takes the focus; once answered the focus is back on the key.
    await tabTo(page, '#key-PROBE_ASK');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.closest('#messages li.dialog'));
    assert.match(await page.evaluate(() => document.activeElement.textContent), /Yes/);
    await page.screenshot({ path: join(args.out, `keys-${size}-dialog.png`), fullPage: true });
    await page.keyboard.press('Enter');
    await page.locator('#messages li.dialog').waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.id === 'key-PROBE_ASK');

    // An acknowledge message likewise.
    await tabTo(page, '#key-PROBE_DONE');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.matches('#messages li.quit button.ack'));
    await page.keyboard.press('Enter');
    await page.locator('#messages li.quit').waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.id === 'key-PROBE_DONE');
    await page.screenshot({ path: join(args.out, `keys-${size}.png`), fullPage: true });
    await page.close();
  }

  // ---- Up and Down step number and real fields within their limits ----
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  page.setDefaultTimeout(10000);
  await page.goto(pendant.address);
  await page.locator('#connection.live').waitFor();
  await page.selectOption('#programs', 'R1/Program/pick.src');
  await page.locator('#lines li[data-entry="2"] .display', { hasText: 'GRIPPER(OPEN,40,0.5)' }).waitFor();
  await page.focus('#lines');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.locator('#field-11').waitFor();
  const steps = [
    // field, typed value, key, program line after
    ['field-7', '40', 'ArrowDown', 'GRIPPER(OPEN,35,0.5)'],
    ['field-7', '98', 'ArrowUp', 'GRIPPER(OPEN,100,0.5)'],   // up to the limit, not beyond
    ['field-7', '100', 'ArrowUp', 'GRIPPER(OPEN,100,0.5)'],  // at the limit: stays, and says so
    ['field-7', '0', 'ArrowDown', 'GRIPPER(OPEN,0,0.5)'],
    ['field-11', '0.5', 'ArrowUp', 'GRIPPER(OPEN,0,0.6)'],
    ['field-11', '9.95', 'ArrowUp', 'GRIPPER(OPEN,0,10)'],  // the line has no FORMAT
    ['field-11', '0.05', 'ArrowDown', 'GRIPPER(OPEN,0,0)'],
  ];
  for (const [field, typed, key, expected] of steps) {
    await page.focus(`#${field}`);
    await page.keyboard.press('Control+A');
    await page.keyboard.type(typed);
    await page.keyboard.press(key);
    await page.locator('#program-line', { hasText: expected }).waitFor();
    assert.equal(await active(page), field, `${field} ${typed} ${key}: the focus stays`);
  }
  assert.match(await page.textContent('#status'), /at its maximum 100|at its minimum 0/);
  // Each field is named by its parameter, unit and limits, also as a tooltip.
  const named = await page.evaluate(() => ['field-4', 'field-7', 'field-11'].map((id) => {
    const f = document.getElementById(id);
    return [f.getAttribute('aria-label'), f.title];
  }));
  assert.deepEqual(named, [['Gripper state', 'Gripper state'],
                           ['Gripping force in N, 0 to 100, step 5', 'Gripping force in N, 0 to 100, step 5'],
                           ['Wait time in s, 0 to 10, step 0.1', 'Wait time in s, 0 to 10, step 0.1']]);

  // ---- the form as an operator of a lower user mode sees it ----
  await page.focus('#user-mode');
  await page.selectOption('#user-mode', '10');
  await page.waitForFunction(() => document.querySelector('#field-7')?.disabled);
  assert.equal(await page.evaluate(() => document.querySelector('#field-4').disabled), false);
  assert.match(await page.getAttribute('#field-7', 'aria-label'), /not for this user mode/);
  // A page loaded again shows the form as it was left, for the same user mode.
  await page.reload();
  await page.locator('#connection.live').waitFor();
  await page.locator('#field-7').waitFor();
  assert.equal(await page.inputValue('#user-mode'), '10');
  assert.equal(await page.evaluate(() => document.querySelector('#field-7').disabled), true);
  await page.selectOption('#user-mode', '100');
  await page.waitForFunction(() => document.querySelector('#field-7')?.disabled === false);
  await page.click('#form-cancel');
  await page.locator('#form-panel').waitFor({ state: 'hidden' });

  // ---- the watch list ----
  const input = page.locator('#watch-name');
  await input.fill('XPICK');  // a variable of the open program's data file
  await input.press('Enter');
  await page.locator('#watch tr[data-name="XPICK"] .value', { hasText: 'X 600' }).waitFor();
  assert.equal(await input.inputValue(), '', 'the input is cleared once the variable is watched');
  await input.fill('$POS_ACT');
  await input.press('Enter');
  await page.locator('#watch tr[data-name="$POS_ACT"]').waitFor();
  await input.fill('NO_SUCH_VARIABLE');
  await input.press('Enter');
  await page.locator('#status.error', { hasText: 'NO_SUCH_VARIABLE' }).waitFor();
  assert.equal(await page.locator('#watch tr[data-name="NO_SUCH_VARIABLE"]').count(), 0);
  assert.equal(await input.inputValue(), 'NO_SUCH_VARIABLE', 'a refused name stays to be mended');
  await page.focus('#watch tr[data-name="XPICK"] button.remove');
  await page.keyboard.press('Enter');
  await page.locator('#watch tr[data-name="XPICK"]').waitFor({ state: 'detached' });
  assert.equal(await page.locator('#watch tr').count(), 1);
  assert.match(await page.evaluate(() => document.activeElement.getAttribute('aria-label') || ''), /POS_ACT/);

  // ---- the arm: jogging moves it; the program's points are drawn ----
  const arm = () => page.evaluate(() => ({
    side: document.querySelector('#arm-side polyline.link')?.getAttribute('points'),
    top: document.querySelector('#arm-top polyline.link')?.getAttribute('points'),
    tcp: document.querySelector('#arm-top circle.tcp')?.getAttribute('cx'),
  }));
  await page.locator('#arm-top circle.point[data-point="XPICK"]').waitFor();
  // Points in a base are carried into the world as the cell composes frames.
  const carried = await page.evaluate(async () => {
    const { inFrame, positionOf } = await import('./robot.js');
    const round = (p) => [p.x, p.y, p.z].map((v) => Math.round(v * 1e6) / 1e6 + 0);
    return [
      round(inFrame({ x: 100, y: 0, z: 0, a: 90, b: 0, c: 0 }, { x: 10, y: 0, z: 0 })),
      round(inFrame({ x: 0, y: 0, z: 0, a: 0, b: 90, c: 0 }, { x: 0, y: 0, z: 10 })),
      round(inFrame({ x: 0, y: 0, z: 0, a: 90, b: 0, c: 90 }, { x: 0, y: 1, z: 0 })),
      round(inFrame(positionOf('{FRAME: X 5, Y -6, Z 7, A 30, B 20, C 10}'), { x: 0, y: 0, z: 0 })),
      positionOf('{E6AXIS: A1 0, A2 -90}'),
    ];
  });
  assert.deepEqual(carried, [[100, 10, 0], [10, 0, 0], [0, 0, 1], [5, -6, 7], null]);
  const home = await arm();
  assert.ok(home.side && home.top, 'the arm is drawn');
  await page.focus('#axis-1');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('45');
  await page.keyboard.press('Tab');
  await page.waitForFunction((was) => document.querySelector('#arm-top polyline.link')?.getAttribute('points') !== was,
                             home.top);
  const turned = await arm();
  assert.equal(turned.side === home.side, false, 'the side view follows A1');
  assert.notEqual(turned.tcp, home.tcp);
  await page.focus('#axis-2');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('-60');
  await page.keyboard.press('Tab');
  await page.waitForFunction((was) => document.querySelector('#arm-side polyline.link')?.getAttribute('points') !== was,
                             turned.side);

  // ---- a touch-up shows the point before and after ----
  await page.selectOption('#programs', 'R1/Program/measure.src');
  await page.locator('#lines li[data-entry="2"] .display', { hasText: 'PROBE(XPROBE1,20)' }).waitFor();
  await page.locator('#arm-side circle.point[data-point="XPROBE1"]').waitFor();
  // Near the point, within the cell's tolerance.
  for (const [axis, value] of [['#axis-1', '2'], ['#axis-2', '-90']]) {
    await page.focus(axis);
    await page.keyboard.press('Control+A');
    await page.keyboard.type(value);
    await page.keyboard.press('Tab');
  }
  await page.waitForFunction(() => document.querySelector('#axis-2').value === '-90' &&
                                   document.querySelector('#pos-act').textContent.includes('Z 915'));
  await page.focus('#lines');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('t');
  const dialog = page.locator('#messages li.dialog', { hasText: 'PROBE1' });
  await dialog.waitFor();
  await page.locator('#arm-side circle.before').waitFor();
  await page.locator('#arm-side circle.after').waitFor();
  await page.screenshot({ path: join(args.out, 'keys-touchup.png'), fullPage: true });
  assert.equal(await page.evaluate(() => Boolean(document.activeElement.closest('#messages li.dialog'))), true);
  await dialog.locator('button.answer', { hasText: 'Yes' }).click();
  await page.locator('#touchup-result', { hasText: 'touched up' }).waitFor();
  await page.locator('#arm-side circle.after').waitFor();
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  pendant.child.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
