// The page without the network: visited once, its service worker keeps
// every file, and a second visit offline starts from them alone, the menu
// and the show with its module; a worker of another release replaces the
// cache with its own.
//   node tests/web/offline_test.mjs WEB_DIR INTRO_EXECUTABLE WORK_DIR
// Exits 77 (skipped) when Chromium, playwright-core or the web build is
// missing.
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from '../../host/web/serve.mjs';
import { checks, eventually, openBrowser, patience, testArguments, waitFor } from './browser.mjs';

const [webDir, , workDir] = await testArguments();
const { check, summary } = checks();

// The page's own worker controls the page once it has kept every file.
const controlled = (page) => waitFor(page, () => navigator.serviceWorker?.controller !== null &&
                                              navigator.serviceWorker?.controller !== undefined,
                                     null, patience);
const cacheNames = (page) => page.evaluate(() => caches.keys());
const cachedCount = (page, name) => page.evaluate(async (n) => (await (await caches.open(n)).keys()).length, name);

// The files the worker is to keep, as the built worker lists them.
const worker = readFileSync(join(webDir, 'service_worker.js'), 'utf8');
const keptFiles = JSON.parse(worker.match(/const files = (\[.*\]);/)[1].replaceAll("'", '"'));

const session = await openBrowser(webDir);
try {
  // --- a second visit without the network --------------------------------------
  {
    const context = await session.browser.newContext();
    const errors = [];
    const page = await context.newPage();
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(session.url);
    check('the first visit\'s worker takes control of the page', await controlled(page));
    const [name] = await cacheNames(page);
    check('its cache is named for the release', /^birthday-intro \d+\.\d+\.\d+ /.test(name ?? ''), name);
    check('it keeps every file of the page', await cachedCount(page, name) === keptFiles.length,
          `${await cachedCount(page, name)} of ${keptFiles.length}`);

    await context.setOffline(true);
    for (const [what, search] of [['the menu', ''], ['the show', '?port=2']]) {
      const responses = [];
      const failed = [];
      const onResponse = (response) => responses.push(response);
      const onFailed = (request) => failed.push(request.url());
      page.on('response', onResponse);
      page.on('requestfailed', onFailed);
      await page.goto(`${session.url}${search}`);
      const shown = await waitFor(page, () => window.introPage?.state.picturesMade > 0, null, patience);
      check(`offline, the page shows ${what}'s first picture`, shown);
      if (search) {
        const show = await waitFor(page, () => window.introPage.state.modes.includes(0x13), null,
                                   patience);
        const { messages } = await page.evaluate(() => window.introPage.state);
        check('offline, the show starts with the shipped module', show && messages.length === 0,
              JSON.stringify(messages));
      }
      const fromNetwork = responses.filter((r) => !r.fromServiceWorker()).map((r) => r.url());
      check(`offline, every file of ${what} comes from the worker`,
            responses.length > 0 && fromNetwork.length === 0 && failed.length === 0,
            `not from the worker: ${fromNetwork.join(', ')}; failed: ${failed.join(', ')}`);
      page.off('response', onResponse);
      page.off('requestfailed', onFailed);
    }
    check('offline, no errors on the page', errors.length === 0, errors.join('; '));
    await context.close();
  }

  // --- another release's worker --------------------------------------------------
  {
    // A copy of the page, whose worker then becomes another release's: the
    // server sends the plain file once its compressed ones are gone.
    const site = join(workDir, 'site');
    rmSync(site, { recursive: true, force: true });
    mkdirSync(site, { recursive: true });
    for (const file of readdirSync(webDir)) {
      if (statSync(join(webDir, file)).isFile()) copyFileSync(join(webDir, file), join(site, file));
    }
    const server = await serve(site, 0);
    const url = `http://127.0.0.1:${server.address().port}/`;
    const context = await session.browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(url);
      await controlled(page);
      const [first] = await cacheNames(page);
      const next = 'birthday-intro another release';
      writeFileSync(join(site, 'service_worker.js'),
                    worker.replace(/const cacheName = .*;/, `const cacheName = '${next}';`));
      rmSync(join(site, 'service_worker.js.br'));
      rmSync(join(site, 'service_worker.js.gz'));
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      // Only the new cache left, holding every file.
      const replaced = await eventually(page, async ({ n, count }) => {
        const names = await caches.keys();
        return names.length === 1 && names[0] === n &&
               (await (await caches.open(n)).keys()).length === count;
      }, { n: next, count: keptFiles.length });
      check('another release\'s worker replaces the cache with its own, holding every file',
            replaced, `${first} -> ${JSON.stringify(await cacheNames(page))}, ` +
                      `${await cachedCount(page, next)} of ${keptFiles.length} files`);
      const controller = await waitFor(page, () => navigator.serviceWorker.controller?.state === 'activated',
                                       null, patience);
      check('the new worker controls the open page', controller);
    } finally {
      await context.close();
      await new Promise((done) => server.close(done));
    }
  }
} finally {
  await session.close();
}
process.exit(summary());
