// The shipped module comes while the menu shows: the menu needs none of it,
// and a digit pressed before it came starts the show once it is here, with
// its music (the program waits for it rather than going on silent).
//   node tests/web/module_later_test.mjs WEB_DIR INTRO_EXECUTABLE WORK_DIR
// Exits 77 (skipped) when Chromium, playwright-core or the web build is
// missing.
import {
  checks, eventually, openBrowser, openPage, pageState, patience, testArguments, waitFor,
} from './browser.mjs';

const [webDir] = await testArguments();
const { check, summary } = checks();
// Below this peak (of full scale 1) the sound counts as silent.
const silence = 0.001;

const errors = [];
const session = await openBrowser(webDir);
try {
  const page = await openPage(session.browser, errors);
  // The module's request is held until the digit has been pressed.
  let release;
  const released = new Promise((done) => { release = done; });
  let asked = false;
  await page.route('**/quibbart.mod', async (route) => {
    asked = true;
    await released;
    await route.continue();
  });
  await page.goto(session.url);
  const menu = await waitFor(page, () => window.introPage?.state.picturesMade > 2, null, patience);
  check('the menu shows while the module is still to come', menu && asked);
  await page.click('#screen');  // the sound
  await page.keyboard.press('2');
  release();
  const show = await waitFor(page, () => window.introPage.state.modes.includes(0x13), null, patience);
  check('with the module here, the show starts', show);
  const music = await eventually(page, (least) => window.introPage.audioStats()
    .then((stats) => stats !== null && stats.peak > least), silence);
  check('the show plays the module', music,
        JSON.stringify(await page.evaluate(() => window.introPage.audioStats())));
  check('no messages and no errors', (await pageState(page)).messages.length === 0 && !errors.length,
        JSON.stringify([(await pageState(page)).messages, errors]));
} finally {
  await session.close();
}
process.exit(summary());
