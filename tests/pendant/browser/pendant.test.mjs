// The virtual pendant end to end in the system's Chromium: a new user's
// steps, with the keyboard where the operator would use it.
//
//   node pendant.test.mjs --tool PATH/orvaform --source REPO --out DIR
//
// Exit status 0 passed, 1 failed, 77 skipped (no browser). Screenshots of
// the main steps go to DIR.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { launchPendant, loadChromium } from './harness.mjs';

const { values: args } = parseArgs({
  options: { tool: { type: 'string' }, source: { type: 'string' }, out: { type: 'string' },
             browser: { type: 'string', default: '/usr/bin/chromium' } },
});

const chromium = await loadChromium(args.browser);
mkdirSync(args.out, { recursive: true });

// Starts the pendant and reads the address and the copy it works on.
function startPendant() {
  return launchPendant(args.tool, ['--programs', join(args.source, 'examples/programs'),
                                  '--packages', join(args.source, 'examples/packages'), '--port', '0']);
}

const pendant = await startPendant();
const browser = await chromium.launch({ executablePath: args.browser, args: ['--no-sandbox'] });
let failed = false;
const timings = [];
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  page.setDefaultTimeout(10000);
  const shot = (name) => page.screenshot({ path: join(args.out, `${name}.png`), fullPage: true });
  const read = (file) => readFileSync(join(pendant.root, file), 'utf8');
  const line = (n) => page.locator(`#lines li[data-entry="${n}"]`);

  // A request without the token is refused.
  const refused = await fetch(new URL('/api/state', pendant.address));
  assert.equal(refused.status, 403);
  const wrong = await fetch(new URL('/api/form/cancel', pendant.address),
                            { method: 'POST', headers: { 'X-Pendant-Token': 'nope' }, body: '{}' });
  assert.equal(wrong.status, 403);

  // The program editor: pick.src, its inline-form lines as display lines.
  await page.goto(pendant.address);
  await page.locator('#connection.live').waitFor();
  await page.selectOption('#programs', 'R1/Program/pick.src');
  await line(2).locator('.display').filter({ hasText: 'GRIPPER(OPEN,40,0.5)' }).waitFor();
  assert.equal(await line(2).locator('.code').count(), 0);
  await page.focus('#lines');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('+');
  await line(2).locator('.code', { hasText: 'GRIPPER_OPEN(40, 0.5)' }).waitFor();
  await page.keyboard.press('+');
  await page.keyboard.press('ArrowUp');
  await shot('1-program');

  // A second page on the same server sees the same cell.
  const second = await browser.newPage();
  await second.goto(pendant.address);
  await second.locator('#connection.live').waitFor();

  // Insert a gripper command after line 3 (PTP XPICK), with the keyboard.
  await page.selectOption('#commands', 'GRIPPER');
  await page.focus('#lines');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Insert');
  const list = page.locator('#field-4');
  await list.waitFor();
  await assert.equal(await page.evaluate(() => document.activeElement.id), 'field-4');

  // Change the list with the arrow keys, move right to the force, type it.
  let started = Date.now();
  await page.keyboard.press('ArrowUp');
  await page.locator('#program-line', { hasText: 'GRIPPER(OPEN,40,0.5)' }).waitFor();
  timings.push(Date.now() - started);
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'field-7');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('75');
  started = Date.now();
  await page.keyboard.press('ArrowRight');
  await page.locator('#program-line', { hasText: 'GRIPPER(OPEN,75,0.5)' }).waitFor();
  timings.push(Date.now() - started);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'field-11');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('1.5');
  await shot('2-form');
  await page.keyboard.press('Enter');
  await line(4).locator('.display').filter({ hasText: 'GRIPPER(OPEN,75,1.5)' }).waitFor();
  await shot('3-accepted');
  const pick = read('R1/Program/pick.src');
  assert.match(pick, /PTP XPICK\n;FOLD GRIPPER\(OPEN,75,1\.5\)\nGRIPPER_OPEN\(75, 1\.5\)\nDWELL 1\.5\n;ENDFOLD\n;FOLD GRIPPER\(CLOSE,60,0\.5\)/);

  // Open it again: the values are read back; Escape leaves the file as it was.
  await page.focus('#lines');
  await page.keyboard.press('Enter');
  await page.locator('#field-7').waitFor();
  assert.equal(await page.inputValue('#field-4'), 'OPEN');
  assert.equal(await page.inputValue('#field-7'), '75');
  assert.equal(await page.inputValue('#field-11'), '1.5');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('10');
  await page.keyboard.press('Escape');
  await page.locator('#form-panel').waitFor({ state: 'hidden' });
  assert.equal(read('R1/Program/pick.src'), pick);

  // A status key: the gripper closes, the key shows the variable.
  await page.fill('#watch-name', 'GRIPPER_SHUT');
  await page.keyboard.press('Enter');
  await page.locator('#watch tr[data-name="GRIPPER_SHUT"] .value', { hasText: 'FALSE' }).waitFor();
  await page.locator('#key-GRIP_CLOSE .bottom', { hasText: 'FALSE' }).waitFor();
  await page.focus('#key-GRIP_CLOSE');
  await page.keyboard.press('Enter');
  await page.locator('#key-GRIP_CLOSE .bottom', { hasText: 'TRUE' }).waitFor();
  await page.locator('#watch tr[data-name="GRIPPER_SHUT"] .value', { hasText: 'TRUE' }).waitFor();
  await second.locator('#key-GRIP_OPEN .bottom', { hasText: 'TRUE' }).waitFor();

  // Texts are shown as text: a name with markup, refused as unknown, stays a name.
  await page.fill('#watch-name', '<b>X</b>');
  await page.keyboard.press('Enter');
  await page.locator('#status.error', { hasText: 'no variable <b>X</b>' }).waitFor();
  assert.equal(await page.locator('#status b, #watch b').count(), 0);

  // A dialog answered and a message acknowledged in the message window.
  await page.click('#key-PROBE_ASK');
  const dialog = page.locator('#messages li.dialog');
  await dialog.locator('.text', { hasText: 'Start the probe run' }).waitFor();
  await dialog.locator('button.answer', { hasText: 'Yes' }).click();
  await page.locator('#key-PROBE_ASK .bottom', { hasText: 'Yes' }).waitFor();
  await dialog.waitFor({ state: 'detached' });
  await page.click('#key-PROBE_DONE');
  const message = page.locator('#messages li.quit');
  await message.locator('.text', { hasText: 'The probe run is finished' }).waitFor();
  await second.locator('#messages li.quit', { hasText: 'The probe run is finished' }).waitFor();
  await shot('4-operator');
  await message.locator('button.ack').click();
  await message.waitFor({ state: 'detached' });
  await second.locator('#messages li.quit').waitFor({ state: 'detached' });

  // Jog A1 and touch up the probe point; the data file changes.
  await page.selectOption('#programs', 'R1/Program/measure.src');
  await line(2).locator('.display').filter({ hasText: 'PROBE(XPROBE1,20)' }).waitFor();
  const before = await page.textContent('#pos-act');
  await page.fill('#axis-1', '2');
  await page.keyboard.press('Tab');
  await page.waitForFunction((was) => document.querySelector('#pos-act').textContent !== was, before);
  await page.focus('#lines');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('t');
  await shot('5-touchup-asked');
  const confirm = page.locator('#messages li.dialog', { hasText: 'PROBE1' });
  await confirm.waitFor();
  await confirm.locator('button.answer', { hasText: 'Yes' }).click();
  await page.locator('#touchup-result', { hasText: 'touched up' }).waitFor();
  await shot('5-touchup');
  assert.doesNotMatch(read('R1/Program/measure.dat'), /XPROBE1=\{X 545,Y 0,Z 910/);
  assert.match(await page.textContent('#touchup-result'), /measure\.dat/);

  console.log(`key press to redrawn form: ${timings.join(' ms, ')} ms`);
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  pendant.child.kill('SIGTERM');
}
process.exit(failed ? 1 : 0);
