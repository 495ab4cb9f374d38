// The page on a phone in headless Chromium (390x844 CSS pixels at three
// device pixels each, touch): the picture takes the full width upright and
// the full height lying down, with the controls under it or over it once
// touched; every target is a finger's size; a tap is one key; the first
// tap on a link into the show starts the sound and fills the screen in
// landscape; a drag along the timeline by touch shows and plays what a run
// through the same moments does; Share hands on the link to the moment
// shown. Without touch, a window of the same size keeps whole multiples of
// 320x240 device pixels, and a click never fills the screen.
//   node tests/web/phone_test.mjs WEB_DIR INTRO_EXECUTABLE WORK_DIR
// Exits 77 (skipped) when Chromium, playwright-core or the web build is
// missing.
import {
  checks, openBrowser, openPageWith, pageState, patience, phoneMetrics, testArguments, waitFor,
} from './browser.mjs';

const [webDir, , workDir] = await testArguments();
const { check, summary } = checks();

const textMode = 0x03;
const framesCompared = 50;
const touchTarget = 44;

// Records, in order, the page's audio contexts made ('sound') and requests
// for full screen (the element: 'page' for the document), each with
// ' without a gesture' where the browser saw no user's gesture then (and
// would refuse it), and its orientation locks and unlocks.
const watchFullScreen = () => {
  window.fullScreenCalls = [];
  const gesture = () => (navigator.userActivation.isActive ? '' : ' without a gesture');
  const request = Element.prototype.requestFullscreen;
  Element.prototype.requestFullscreen = function requestFullscreen(...args) {
    window.fullScreenCalls.push((this === document.documentElement ? 'page' : this.id) + gesture());
    return request.apply(this, args);
  };
  const PageAudioContext = window.AudioContext;
  window.AudioContext = class extends PageAudioContext {
    constructor(options) {
      window.fullScreenCalls.push(`sound${gesture()}`);
      super(options);
    }
  };
  const orientation = screen.orientation;
  const { lock, unlock } = ScreenOrientation.prototype;
  orientation.lock = (type) => {
    window.fullScreenCalls.push(`lock ${type}`);
    return lock.call(orientation, type);
  };
  orientation.unlock = () => {
    window.fullScreenCalls.push('unlock');
    return unlock.call(orientation);
  };
};
const fullScreenCalls = (page) => page.evaluate(() => window.fullScreenCalls);

const box = (page, selector) => page.locator(selector).boundingBox();
// The controls on view that are smaller than a finger's target.
const smallTargets = (page, least) => page.evaluate((size) =>
  [...document.querySelectorAll('button, .button, #timeline-bar')]
    .filter((element) => element.checkVisibility())
    .map((element) => ({ name: element.id || element.textContent.trim(),
                         ...element.getBoundingClientRect().toJSON() }))
    .filter((target) => target.width < size || target.height < size)
    .map(({ name, width, height }) => `${name} ${width}x${height}`), least);
const visibleTargets = (page) => page.evaluate(() =>
  [...document.querySelectorAll('button, .button')].filter((e) => e.checkVisibility()).length);
const panelShown = (page) =>
  page.evaluate(() => document.getElementById('panel').checkVisibility());
// Until two display refreshes after this call have come.
const refreshed = async (page) => {
  const from = (await pageState(page)).refreshes;
  await waitFor(page, (n) => window.introPage.state.refreshes >= n + 2, from, patience);
};
const tapCentre = async (page, selector) => {
  const { x, y, width, height } = await box(page, selector);
  await page.touchscreen.tap(x + width / 2, y + height / 2);
};
const seekDone = (page) => waitFor(page, () => {
  const seeks = window.introPage.state.seeks;
  return seeks.length && seeks[seeks.length - 1].shownAt !== null;
}, null, patience);
const hashes = (page) => page.evaluate(() => window.introPage.hashes());

const errors = [];
const session = await openBrowser(webDir);
const near = (a, b) => Math.abs(a - b) <= 0.5;
try {
  // --- upright, at the port menu --------------------------------------------------
  {
    const page = await openPageWith(session.browser, errors, phoneMetrics());
    await page.addInitScript(watchFullScreen);
    await page.goto(session.url);
    await waitFor(page, () => window.introPage?.state.picturesMade > 0, null, patience);
    await refreshed(page);
    const screenBox = await box(page, '#screen-box');
    const panel = await box(page, '#panel');
    check('upright, the picture takes the full width at 4:3, with the controls under it',
          screenBox.x === 0 && screenBox.y === 0 && screenBox.width === 390 &&
            near(screenBox.height, (390 * 3) / 4) && panel.y >= screenBox.y + screenBox.height,
          JSON.stringify({ screenBox, panel }));
    const menu = await pageState(page);
    const canvasWidth = await page.evaluate(() => document.getElementById('screen').width);
    check('the menu\'s text mode is shown on at least its own 720 device pixels a row',
          menu.mode === textMode && canvasWidth === 720 && screenBox.width * 3 >= canvasWidth,
          `mode ${menu.mode}, canvas ${canvasWidth}, ${screenBox.width} CSS pixels`);
    const small = await smallTargets(page, touchTarget);
    check(`the port buttons and the other controls are at least ${touchTarget} pixels each way`,
          (await visibleTargets(page)) >= 11 && small.length === 0, small.join(', '));
    await page.screenshot({ path: `${workDir}/phone-portrait.png` });
    await tapCentre(page, '#screen');
    await refreshed(page);
    check('a tap on the screen is one key, not one more for the click that follows it',
          (await pageState(page)).keysPressed === 1, `${(await pageState(page)).keysPressed} keys`);
    await tapCentre(page, '#fullscreen');
    await waitFor(page, () => window.fullScreenCalls.includes('lock landscape'), null, patience);
    check('"Full screen" fills the screen with the page and asks for landscape',
          JSON.stringify(await fullScreenCalls(page)) ===
            JSON.stringify(['sound', 'page', 'lock landscape']),
          JSON.stringify(await fullScreenCalls(page)));
    await page.context().close();
  }

  // --- lying down, straight into the show -------------------------------------------
  {
    const page = await openPageWith(session.browser, errors, phoneMetrics({ landscape: true }));
    await page.addInitScript(watchFullScreen);
    const moduleRequests = [];
    page.on('request', (request) => {
      if (request.url().endsWith('/quibbart.mod')) moduleRequests.push(request.url());
    });
    await page.goto(`${session.url}?port=2`);
    await waitFor(page, () => window.introPage?.state.timeline, null, patience);
    await refreshed(page);
    // The head asks for the module at once; the page's own fetch must take that answer.
    check('a link into the show asks for the module once', moduleRequests.length === 1,
          JSON.stringify(moduleRequests));
    check('the hint asks for a tap',
          await page.locator('#sound-hint').textContent() === 'Tap for sound');
    const screenBox = await box(page, '#screen-box');
    check('lying down, the picture takes the full height at 4:3, the controls hidden',
          screenBox.y === 0 && screenBox.height === 390 && near(screenBox.width, 520) &&
            near(screenBox.x, (844 - 520) / 2) && !(await panelShown(page)),
          JSON.stringify(screenBox));
    await tapCentre(page, '#screen');
    const sounding = await waitFor(page, () => window.introPage.clocks().audioMs > 0, null,
                                   patience);
    const full = await waitFor(page, () => document.fullscreenElement === document.documentElement,
                               null, patience);
    const tapped = await pageState(page);
    check('the first tap starts the sound and asks for full screen and landscape, and is no key',
          sounding && JSON.stringify(await fullScreenCalls(page)) ===
            JSON.stringify(['sound', 'page', 'lock landscape']) && tapped.keysPressed === 0,
          JSON.stringify({ sounding, calls: await fullScreenCalls(page),
                           keys: tapped.keysPressed }));
    const runs = await waitFor(page, (f) => window.introPage.state.frame > f + 70, tapped.frame,
                               patience);
    check('the show plays on', runs && !(await pageState(page)).ended);
    await page.screenshot({ path: `${workDir}/phone-landscape.png` });

    await tapCentre(page, '#screen');
    await refreshed(page);
    const revealed = await panelShown(page);
    const small = await smallTargets(page, touchTarget);
    check('a tap brings the hidden controls up over the picture, finger-sized, and is no key',
          revealed && (await pageState(page)).keysPressed === 0 && small.length === 0 &&
            (await box(page, '#timeline-bar')).width > 400,
          JSON.stringify({ revealed, small }));
    await page.screenshot({ path: `${workDir}/phone-landscape-controls.png` });
    await tapCentre(page, '#screen');
    await refreshed(page);
    check('with the controls up, a tap is a key', (await pageState(page)).keysPressed === 1);
    if (full) {
      await page.evaluate(() => document.exitFullscreen());
      const unlocked = await waitFor(page, () => window.fullScreenCalls.includes('unlock'), null,
                                     patience);
      check('leaving full screen unlocks the orientation', unlocked,
            JSON.stringify(await fullScreenCalls(page)));
    } else {
      console.log('# this Chromium refused full screen: its leaving is not checked');
    }
    await page.context().close();
  }

  // --- the timeline by touch, and Share ---------------------------------------------
  {
    const page = await openPageWith(session.browser, errors, phoneMetrics());
    await page.addInitScript(watchFullScreen);
    await page.goto(`${session.url}?port=2`);
    await waitFor(page, () => window.introPage?.state.timeline, null, patience);
    await refreshed(page);
    check('upright in the show, the timeline is a finger\'s height across the width',
          (await smallTargets(page, touchTarget)).length === 0 &&
            (await box(page, '#timeline-bar')).width > 350);
    // A finger put down on the bar, drawn along it and lifted, as the
    // touchscreen sends it.
    const bar = await box(page, '#timeline-bar');
    const y = bar.y + bar.height / 2;
    const touch = await page.context().newCDPSession(page);
    const send = (type, x) => touch.send('Input.dispatchTouchEvent',
                                         { type, touchPoints: x === null ? [] : [{ x, y }] });
    await page.evaluate(() => window.introPage.record(true));
    await send('touchStart', bar.x + bar.width * 0.2);
    for (let i = 1; i <= 5; ++i) await send('touchMove', bar.x + bar.width * (0.2 + i * 0.05));
    await send('touchEnd', null);
    await seekDone(page);
    const seeks = (await pageState(page)).seeks;
    const seek = seeks.at(-1);
    const line = (await pageState(page)).timeline;
    await waitFor(page, (f) => window.introPage.state.frame >= f, seek.frame + framesCompared,
                  patience);
    const seen = await hashes(page);
    // The reference: the same frames reached by playing through them.
    await page.evaluate(() => window.introPage.record(true));
    await page.evaluate((s) => window.introPage.seek(Math.max(0, s - 1.5)), seek.seconds);
    await waitFor(page, (f) => window.introPage.state.frame >= f, seek.frame + framesCompared,
                  patience);
    const reference = await hashes(page);
    const differ = [];
    let compared = 0;
    for (let f = seek.frame; f < seek.frame + framesCompared; ++f) {
      if (!(f in seen.pictures) || !(f in reference.pictures)) continue;
      ++compared;
      if (seen.pictures[f] !== reference.pictures[f]) differ.push(`picture ${f}`);
      // The sound after the first picture: a run shown from there has none
      // of the frame before it.
      if (f > seek.frame && seen.sound[f] !== reference.sound[f]) differ.push(`sound ${f}`);
    }
    check('a drag by touch seeks as it moves and lands at 45% ' +
          `(frame ${seek.frame}); ${compared} frames of picture and sound as a run through them`,
          seeks.length >= 2 && Math.abs(seek.seconds - 0.45 * line.end_seconds) < 0.5 &&
            compared >= framesCompared - 2 && differ.length === 0,
          `${seeks.length} seeks to ${seek.seconds}; ${compared} compared; ` +
            differ.slice(0, 5).join(', '));
    check('the finger lifted started the sound',
          await waitFor(page, () => window.introPage.clocks().audioMs > 0, null, patience) &&
            JSON.stringify(await fullScreenCalls(page)) === JSON.stringify(['sound']),
          JSON.stringify(await fullScreenCalls(page)));

    // Held on a frame, each way of handing the link on.
    await tapCentre(page, '#play');
    await waitFor(page, () => window.introPage.state.paused, null, patience);
    await refreshed(page);
    const shown = await pageState(page);
    const address = await page.evaluate(() => location.href);
    const wanted = (Math.floor(shown.seconds * 100) / 100).toFixed(2);
    const messageLine = () => page.locator('#message').textContent();
    for (const [way, install, expected] of [
      ['the share sheet', () => {
        navigator.share = async ({ url }) => { window.handedOn = url; };
      }, 'Link shared.'],
      ['the clipboard, without a share sheet', () => {
        delete navigator.share;
        Object.defineProperty(navigator, 'clipboard', {
          configurable: true, value: { writeText: async (text) => { window.handedOn = text; } },
        });
      }, 'Link copied.'],
    ]) {
      await page.evaluate(install);
      await tapCentre(page, '#share');
      await waitFor(page, (text) => document.getElementById('message').textContent === text,
                    expected, patience);
      const link = await page.evaluate(() => window.handedOn);
      check(`Share through ${way} hands on the link to the frame shown, and says so`,
            link === address && new URL(link).searchParams.get('t') === wanted &&
              new URL(link).searchParams.get('port') === '2' &&
              (await messageLine()) === expected,
            JSON.stringify({ link, address, wanted, message: await messageLine() }));
    }
    const told = (await pageState(page)).messages.length;
    await page.evaluate(() => {
      navigator.share = async () => { throw new DOMException('Share canceled', 'AbortError'); };
    });
    await tapCentre(page, '#share');
    await refreshed(page);
    const messages = (await pageState(page)).messages;
    check('a share the user cancels says nothing', messages.length === told, messages.join('; '));
    await page.context().close();
  }

  // --- the same window without touch ----------------------------------------------------
  {
    const page = await openPageWith(session.browser, errors, {
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
    });
    await page.addInitScript(watchFullScreen);
    await page.goto(`${session.url}?port=2`);
    await waitFor(page, () => window.introPage?.state.picturesMade > 0, null, patience);
    await refreshed(page);
    const screenBox = await box(page, '#screen-box');
    await page.click('#screen');
    await refreshed(page);
    check('without touch the picture is a whole multiple of 320x240 device pixels, and a click ' +
          'from a link into the show starts the sound but does not fill the screen',
          screenBox.width === 320 && screenBox.height === 240 &&
            JSON.stringify(await fullScreenCalls(page)) === JSON.stringify(['sound']),
          JSON.stringify({ screenBox, calls: await fullScreenCalls(page) }));
    await page.context().close();
  }
} finally {
  await session.close();
}
check('no console errors', errors.length === 0, errors.join('; '));
process.exit(summary());
