// The virtual pendant with several pages and files that change under it, in
// the system's Chromium: two browser contexts each with a page (the form
// belongs to the page that opened it), a program changed by another editor,
// a package's form file edited while the pendant runs, and what the page
// tells: value-list findings at the field, the journal of operator messages
// and the reasons of a refused touch-up.
//
//   node pendant-pages.test.mjs --tool PATH/orvaform --source REPO --out DIR
//
// Exit status 0 passed, 1 failed, 77 skipped (no browser). Screenshots go
// to DIR.
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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

// The packages are a copy this test may edit.
const scratch = mkdtempSync(join(tmpdir(), 'pendant-pages-'));
const packages = join(scratch, 'packages');
cpSync(join(args.source, 'examples/packages'), packages, { recursive: true });

function startPendant() {
  return launchPendant(args.tool, ['--programs', join(args.source, 'examples/programs'),
                                  '--packages', packages, '--port', '0']);
}

const pendant = await startPendant();
const browser = await chromium.launch({ executablePath: args.browser, args: ['--no-sandbox'] });
let failed = false;
try {
  const read = (file) => readFileSync(join(pendant.root, file), 'utf8');
  // Two pages as two people would have them: separate browser contexts.
  async function openPage() {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    page.setDefaultTimeout(10000);
    await page.goto(pendant.address);
    await page.locator('#connection.live').waitFor();
    await page.selectOption('#programs', 'R1/Program/pick.src');
    await page.locator('#lines li[data-entry="3"]', { hasText: 'PTP XPICK' }).waitFor();
    return page;
  }
  const first = await openPage();
  const second = await openPage();
  const shot = (page, name) => page.screenshot({ path: join(args.out, `pages-${name}.png`), fullPage: true });
  const line = (page, n) => page.locator(`#lines li[data-entry="${n}"]`);
  async function insertAfter(page, n) {
    await page.selectOption('#commands', 'GRIPPER');
    await line(page, n).click();
    await page.focus('#lines');
    await page.keyboard.press('Insert');
    await page.locator('#field-7').waitFor();
  }

  // A value the form clamps: the field is marked and the status says why,
  // with the code and text of "orvaform form --set".
  await insertAfter(first, 3);
  await first.fill('#field-7', '500');
  await first.keyboard.press('Tab');
  await first.locator('#field-7.finding').waitFor();
  await first.locator('#form-findings li', { hasText: '--set:1:4: warning OF305: field 7 (FORCE) changes "500": it keeps "100"' }).waitFor();
  assert.match(await first.textContent('#status'), /OF305/);
  assert.match(await first.getAttribute('#field-7', 'title'), /OF305/);
  await shot(first, '1-finding');

  // The second page opens a form of its own: the first page's form is put
  // away and the first page is told; its keys can no longer change a file.
  await insertAfter(second, 5);
  await first.locator('#form-panel').waitFor({ state: 'hidden' });
  assert.match(await first.textContent('#status'), /no longer open/);
  await second.fill('#field-7', '95');
  await second.keyboard.press('Tab');
  await second.locator('#program-line', { hasText: 'GRIPPER(CLOSE,95,0.5)' }).waitFor();
  await second.keyboard.press('Enter');
  await line(second, 6).locator('.display', { hasText: 'GRIPPER(CLOSE,95,0.5)' }).waitFor();
  assert.match(read('R1/Program/pick.src'), /PTP XPLACE\n;FOLD GRIPPER\(CLOSE,95,0\.5\)\n/);
  assert.doesNotMatch(read('R1/Program/pick.src'), /GRIPPER\(CLOSE,100,/);
  // The first page follows what the second one wrote.
  await line(first, 6).locator('.display', { hasText: 'GRIPPER(CLOSE,95,0.5)' }).waitFor();

  // Reloaded during an edit, a page shows the open form with its line.
  await insertAfter(first, 3);
  await first.reload();
  await first.locator('#field-7').waitFor();
  assert.match(await first.textContent('#status'), /line 3 of R1\/Program\/pick\.src/);
  await first.keyboard.press('Escape');
  await first.locator('#form-panel').waitFor({ state: 'hidden' });

  // Another editor changes the program on disk: every page shows it anew.
  const pick = read('R1/Program/pick.src');
  writeFileSync(join(pendant.root, 'R1/Program/pick.src'), pick.replace('DEF pick( )\n', 'DEF pick( )\nHALT\n'));
  await line(first, 2).filter({ hasText: 'HALT' }).waitFor();
  await line(second, 2).filter({ hasText: 'HALT' }).waitFor();
  await shot(second, '2-changed-on-disk');

  // A form file edited while the pendant runs: the next insert has the new
  // default, without a restart.
  const formFile = join(packages, 'gripper/gripper.form');
  writeFileSync(formFile, readFileSync(formFile, 'utf8').replace('DEFAULT 40', 'DEFAULT 45'));
  // A broken package beside it is listed with its findings; the others stay.
  mkdirSync(join(packages, 'broken'));
  writeFileSync(join(packages, 'broken/broken.form'), 'form BROKEN\nkeyword BROKEN\nparam A\n  field {NUMBER: MIN 1\n');
  await first.locator('#packages li.refused[data-package="broken"] .package-findings li').first().waitFor();
  await first.locator('#packages li.loaded[data-package="gripper"]').waitFor();
  await first.waitForTimeout(300);  // the edited form file is read with the same look at the folder
  await insertAfter(first, 4);
  assert.equal(await first.inputValue('#field-7'), '45');
  await first.keyboard.press('Escape');
  await shot(first, '3-packages');

  // Operator messages appear in the journal with their time and source.
  await first.click('#key-PROBE_DONE');
  await first.locator('#journal li', { hasText: 'The probe run is finished' }).locator('.source', { hasText: 'key PROBE_DONE' }).waitFor();
  await second.locator('#journal li', { hasText: 'The probe run is finished' }).waitFor();
  assert.match(await first.locator('#journal li .time').first().textContent(), /\d\d:\d\d:\d\d/);

  // A refused touch-up shows its reasons, and the next one is not jammed.
  await first.fill('#axis-1', '80');
  await first.keyboard.press('Tab');
  for (let attempt = 0; attempt < 2; attempt++) {
    await line(first, 4).click();  // PTP XPICK, one line down since the HALT
    await first.focus('#lines');
    await first.keyboard.press('t');
    await first.locator('#status', { hasText: 'refused' }).waitFor();
    assert.match(await first.textContent('#status'), /CartesianDistanceOutOfTouchUpRange/);
    await first.locator('#touchup-result', { hasText: 'Touch-up of point PICK refused' }).waitFor();
    // The first look at the point wrote its master copy into the data file.
    if (attempt === 0) await first.locator('#touchup-result', { hasText: 'pick.dat' }).waitFor();
    await first.evaluate(() => { document.querySelector('#status').textContent = ''; });
  }
  await shot(first, '4-touchup-refused');
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  pendant.child.kill('SIGTERM');
  rmSync(scratch, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
