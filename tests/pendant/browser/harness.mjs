// What every browser test of the pendant shares: skipping when the browser
// or playwright-core is missing, and starting a pendant whose address and
// working copy it reads from the pendant's own first lines.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';

// CTest's SKIP_RETURN_CODE.
export const SKIP = 77;

export function skip(reason) {
  console.log(`SKIPPED: ${reason}`);
  process.exit(SKIP);
}

// Playwright's chromium driver, or a skip when the browser or the library
// is missing.
export async function loadChromium(browserPath) {
  if (!existsSync(browserPath)) skip(`no browser at ${browserPath} (bash scripts/bootstrap.sh chromium installs it)`);
  try {
    return (await import('playwright-core')).chromium;
  } catch {
    skip('playwright-core is not installed (npm ci in tests/pendant/browser)');
  }
}

// Starts `tool pendant ...args` and answers { child, address, root } once it
// printed its address and the copy it works on.
export function launchPendant(tool, pendantArgs) {
  const child = spawn(tool, ['pendant', ...pendantArgs], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`the pendant printed no address: ${out}`)), 20000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const address = out.match(/open (http:\/\/\S+)/);
      const copy = out.match(/working on a copy in (\S+)/);
      if (address && copy) {
        clearTimeout(timer);
        resolve({ child, address: address[1], root: copy[1] });
      }
    });
    child.on('exit', (code) => reject(new Error(`the pendant ended with ${code}: ${out}`)));
  });
}
