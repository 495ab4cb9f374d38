// Debian's headless Chromium driven by playwright-core, and the page served
// from a loopback server; shared by the page's test and its benchmark.
import { existsSync, mkdirSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { serve } from '../../host/web/serve.mjs';

// $CHROMIUM, or the chromium on PATH (Debian's is /usr/bin/chromium).
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    const candidate = join(folder, 'chromium');
    if (folder && existsSync(candidate)) return candidate;
  }
  return null;
}
const chromiumPath = findChromium();

// The page needs nothing from the network: no updates, sync or lookups.
const quietFlags = [
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--disable-gpu',
];

export async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch {
    return null;
  }
}

// What is missing for a browser run, or null when everything is there.
export async function missing(webDir) {
  if (!chromiumPath) return 'no chromium on PATH (or set CHROMIUM)';
  if (!(await loadPlaywright())) return 'playwright-core is not installed (npm ci)';
  if (!existsSync(`${webDir}/intro.wasm`)) return `no web build in ${webDir}`;
  return null;
}

export async function openBrowser(webDir) {
  const { chromium } = await loadPlaywright();
  const server = await serve(webDir, 0);
  // Chromium's sandbox refuses to start as root.
  const args = process.getuid?.() === 0 ? [...quietFlags, '--no-sandbox'] : quietFlags;
  const browser = await chromium.launch({ executablePath: chromiumPath, args });
  return {
    browser,
    url: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
    },
  };
}

function recordErrors(page, errors) {
  page.on('console', (entry) => {
    if (entry.type() === 'error') errors.push(`console: ${entry.text()}`);
  });
  page.on('pageerror', (error) => errors.push(`page: ${error.message}`));
  return page;
}

// A new page that records console errors and uncaught exceptions.
export async function openPage(browser, errors) {
  return recordErrors(await browser.newPage({ viewport: { width: 800, height: 700 } }), errors);
}

// A phone's metrics: 390x844 CSS pixels at three device pixels each, touch,
// a mobile browser's user agent; `landscape` turns it on its side.
export function phoneMetrics({ landscape = false } = {}) {
  return {
    viewport: landscape ? { width: 844, height: 390 } : { width: 390, height: 844 },
    deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 ' +
      '(KHTML, like Gecko) Chrome/130.0.0.0 Mobile Safari/537.36',
  };
}

// A new page in a context of its own with `metrics` (e.g. phoneMetrics()),
// recording errors as openPage does; `await page.context().close()` ends
// both (awaited, so that no close is still under way when the browser goes).
export async function openPageWith(browser, errors, metrics) {
  const context = await browser.newContext(metrics);
  return recordErrors(await context.newPage(), errors);
}

export function pageState(page) {
  return page.evaluate(() => ({ ...window.introPage.state, capture: null }));
}

// How long a wait on the page may last before its check fails: a bound on
// failure only, long enough for a busy machine's Chromium (every wait ends
// as soon as what it waits for holds).
export const patience = 60000;

// Waits up to `timeout` ms for `test(arg)` to hold in the page: true if it did.
export const waitFor = (page, test, arg, timeout) =>
  page.waitForFunction(test, arg, { timeout, polling: 50 }).then(() => true, () => false);

// As waitFor, for a test that must be awaited in the page (waitFor takes
// its promise for true): true if it held within `patience`.
export async function eventually(page, test, arg) {
  for (const end = Date.now() + patience; Date.now() < end;) {
    if (await page.evaluate(test, arg)) return true;
    await new Promise((done) => setTimeout(done, 50));
  }
  return false;
}

// Checks printed one a line as they are made; `summary` prints the count and
// gives the exit status.
export function checks() {
  let passed = 0;
  let failed = 0;
  return {
    check(name, ok, detail = '') {
      if (ok) ++passed;
      else ++failed;
      console.log(`${ok ? 'ok' : 'not ok'} - ${name}${ok || !detail ? '' : `: ${detail}`}`);
    },
    summary() {
      console.log(`${passed} passed, ${failed} failed`);
      return failed ? 1 : 0;
    },
  };
}

// A browser test's arguments, WEB_DIR INTRO_EXECUTABLE WORK_DIR, with its
// work folder made; exits 77 (skipped) when the browser run cannot be made.
export async function testArguments() {
  const [webDir, introExe, workDir] = process.argv.slice(2);
  const absent = await missing(webDir);
  if (absent) {
    console.log(`skipped: ${absent}`);
    process.exit(77);
  }
  mkdirSync(workDir, { recursive: true });
  return [webDir, introExe, workDir];
}
