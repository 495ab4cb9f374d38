// The unpacked web archive served to headless Chromium: the page shows the
// machine's first picture, without errors, and its footer names the release
// and the commit it was built from; opened as a file instead, it says that
// it must be served and how.
//   node tests/release/web_archive_test.mjs FOLDER VERSION
// Exits 77 (skipped) when Chromium or playwright-core is missing.
import path from 'node:path';
import { missing, openBrowser, openPage, patience } from '../web/browser.mjs';

const [folder, version] = process.argv.slice(2);
const absent = await missing(folder);
if (absent) {
  console.log(`skipped: ${absent}`);
  process.exit(77);
}

let failed = 0;
function check(name, ok, detail = '') {
  if (!ok) ++failed;
  console.log(`${ok ? 'ok' : 'not ok'} - ${name}${ok || !detail ? '' : `: ${detail}`}`);
}

const errors = [];
const session = await openBrowser(folder);
try {
  const page = await openPage(session.browser, errors);
  const started = Date.now();
  await page.goto(session.url);
  const shown = await page
    .waitForFunction(() => window.introPage?.state.picturesMade > 0, null,
                     { timeout: patience, polling: 50 })
    .then(() => true, () => false);
  console.log(`first picture ${Date.now() - started} ms after the page was asked for`);
  check('the page shows the machine\'s first picture', shown);
  const footer = await page.textContent('#version');
  check('the footer names the release and its commit',
        new RegExp(`^birthday intro ${version.replaceAll('.', '\\.')}, commit ([0-9a-f]{12}(-dirty)?|unknown)$`)
          .test(footer ?? ''), footer);
  check('no errors on the page', errors.length === 0, errors.join('; '));

  // Opened as a file: the browser refuses the page's module, and the page
  // says what to do instead of staying black.
  const asFile = await openPage(session.browser, []);
  await asFile.goto(`file://${path.resolve(folder)}/index.html`);
  const said = await asFile.textContent('#message');
  check('opened as a file, the page says to serve it, and how',
        /must be served by a web server/.test(said ?? '') &&
          /python3 -m http\.server 8070/.test(said ?? ''), said);
  check('opened as a file, the page shows no empty port row',
        await asFile.isHidden('#ports'));
} finally {
  await session.close();
}
process.exit(failed ? 1 : 0);
