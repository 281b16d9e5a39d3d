// The C++ gripper package in the virtual pendant, in the system's Chromium:
// what its code does while the operator fills in its form.
//
//   node packages.test.mjs --tool PATH/orvaform --source REPO --plugins DIR --out DIR
//
// Exit status 0 passed, 1 failed, 77 skipped (no browser).
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import { launchPendant, loadChromium } from './harness.mjs';

const { values: args } = parseArgs({
  options: { tool: { type: 'string' }, source: { type: 'string' }, plugins: { type: 'string' },
             out: { type: 'string' }, browser: { type: 'string', default: '/usr/bin/chromium' } },
});

const chromium = await loadChromium(args.browser);
mkdirSync(args.out, { recursive: true });

function startPendant() {
  return launchPendant(args.tool, ['--programs', join(args.source, 'examples/programs'),
                                  '--packages', join(args.source, 'examples/packages/probe'),
                                  '--packages', args.plugins, '--port', '0']);
}

const pendant = await startPendant();
const browser = await chromium.launch({ executablePath: args.browser, args: ['--no-sandbox'] });
let failed = false;
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  page.setDefaultTimeout(10000);
  const shot = (name) => page.screenshot({ path: join(args.out, `${name}.png`), fullPage: true });
  const read = (file) => readFileSync(join(pendant.root, file), 'utf8');
  const line = (n) => page.locator(`#lines li[data-entry="${n}"]`);

  await page.goto(pendant.address);
  await page.locator('#connection.live').waitFor();
  // Both kinds of package are loaded and running.
  await page.locator('#packages li.loaded[data-package="gripper"]').waitFor();
  await page.locator('#packages li.loaded[data-package="probe"]').waitFor();

  // A new gripper command after PTP XPLACE (line 5).
  await page.selectOption('#programs', 'R1/Program/pick.src');
  await line(5).waitFor();
  await page.selectOption('#commands', 'GRIPPER');
  await line(5).click();
  await page.click('#insert');
  await page.locator('#field-9').waitFor();
  // The tool list holds the cell's tool frames, no more.
  assert.deepEqual(await page.locator('#field-7 option').allTextContents(), ['1', '2']);
  assert.equal(await page.isDisabled('#field-16'), false);

  // A suction cup: the force goes up to 60 N and the dwell field is off.
  await page.selectOption('#field-9', 'SUCTION');
  await page.locator('#program-line', { hasText: 'GRIPPER(CLOSE,1,SUCTION,40,0.5)' }).waitFor();
  await page.waitForFunction(() => document.querySelector('#field-16').disabled);
  assert.equal(await page.getAttribute('#field-12', 'data-max'), '60');
  await shot('packages-1-suction');

  // Tool 2 takes 45 N: 55 N is refused on accept with the operator's message.
  await page.fill('#field-12', '55');
  await page.selectOption('#field-7', '2');
  await page.locator('#program-line', { hasText: 'GRIPPER(CLOSE,2,SUCTION,55,0.5)' }).waitFor();
  await page.click('#form-ok');
  await page.locator('#status.error', { hasText: 'above the limit of tool 2 (45 N)' }).waitFor();
  await page.locator('#messages li', { hasText: 'above the limit of tool 2 (45 N)' }).waitFor();
  assert.equal(await page.isVisible('#form-panel'), true);
  await shot('packages-2-refused');

  // Back to fingers: the dwell time is on again and its code is written.
  await page.selectOption('#field-9', 'FINGER');
  await page.waitForFunction(() => !document.querySelector('#field-16').disabled);
  assert.equal(await page.getAttribute('#field-12', 'data-max'), '150');
  await page.fill('#field-12', '30');
  await page.press('#field-12', 'Tab');
  await page.locator('#program-line', { hasText: 'GRIPPER(CLOSE,2,FINGER,30,0.5)' }).waitFor();
  await page.click('#form-ok');
  await page.locator('#form-panel').waitFor({ state: 'hidden' });
  await line(6).locator('.display').filter({ hasText: 'GRIPPER(CLOSE,2,FINGER,30,0.5)' }).waitFor();
  assert.match(read('R1/Program/pick.src'), /;FOLD GRIPPER\(CLOSE,2,FINGER,30,0\.5\)\nGRIPPER_CLOSE\(2, 30\)\nWAIT SEC 0\.5\n;ENDFOLD/);

  // The status key asks the cell through the channel and shows its answer.
  await page.click('#key-GRIP_ASK');
  await page.locator('#key-GRIP_ASK .bottom', { hasText: 'FALSE' }).waitFor();
  await page.locator('#messages li', { hasText: 'Gripper closed: FALSE' }).waitFor();
  await shot('packages-3-key');
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  pendant.child.kill('SIGTERM');
}
process.exit(failed ? 1 : 0);
