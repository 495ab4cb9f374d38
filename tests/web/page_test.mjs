// The intro's web page in headless Chromium: it loads cleanly, shows the
// port menu, starts the show on a key, draws exactly what the headless host
// draws, plays sound, takes dropped modules, and ends in text mode on a key
// at a text page; ended, it offers "Run again" and the timeline, with no
// Pause and no sound hint.
//   node tests/web/page_test.mjs WEB_DIR INTRO_EXECUTABLE WORK_DIR
// Exits 77 (skipped) when Chromium, playwright-core or the web build is
// missing.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import {
  checks, openBrowser, openPage, pageState, patience, testArguments, waitFor,
} from './browser.mjs';
import { readPngRgb } from './png.mjs';

const [webDir, introExe, workDir] = await testArguments();

const textMode = 0x03;
const mode13h = 0x13;
// About four and a half seconds into the show, in the title.
const captureFrame = 320;

// Below this peak (of full scale 1) a stretch of sound counts as silent.
const silence = 0.001;

// The peak of a 16-bit WAV file's first `seconds`, of full scale 1.
function wavPeak(path, seconds) {
  const file = readFileSync(path);
  let offset = 12;
  let rate = 0, channels = 0, peak = 0;
  while (offset + 8 <= file.length) {
    const id = file.toString('latin1', offset, offset + 4);
    const size = file.readUInt32LE(offset + 4);
    if (id === 'fmt ') {
      channels = file.readUInt16LE(offset + 10);
      rate = file.readUInt32LE(offset + 12);
    } else if (id === 'data') {
      const end = Math.min(offset + 8 + size, offset + 8 + Math.floor(seconds * rate) * channels * 2,
                           file.length - 1);
      for (let i = offset + 8; i + 1 < end; i += 2) {
        peak = Math.max(peak, Math.abs(file.readInt16LE(i)) / 32768);
      }
    }
    offset += 8 + size + (size & 1);
  }
  return peak;
}

const { check, summary } = checks();

// What the page offers around the screen, by whether each control is shown.
const controlsShown = (page) => page.evaluate(() => {
  const shown = (id) => document.getElementById(id).checkVisibility();
  return { hint: shown('sound-hint'), pause: shown('play'), again: shown('again'),
           timeline: shown('timeline') };
});
// After the end: "Run again" and the timeline, no Pause and no sound hint.
const endState = { hint: false, pause: false, again: true, timeline: true };

const errors = [];
const session = await openBrowser(webDir);
try {
  // --- the menu, a key, and modules dropped on the page ----------------------
  {
    const page = await openPage(session.browser, errors);
    const started = Date.now();
    await page.goto(session.url);
    const shown = await waitFor(page, () => window.introPage?.state.picturesMade > 0, null, patience);
    console.log(`first picture ${Date.now() - started} ms after the page was asked for`);
    check('the page shows the machine\'s screen', shown);
    // The menu's text comes a few pictures after the first, however long a
    // busy machine takes over them.
    // The lit pixels on the canvas when more than `least`, else 0.
    const litPixels = (least = 0) => {
      const canvas = document.getElementById('screen');
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 0; i < pixels.length; i += 4) if (pixels[i] | pixels[i + 1] | pixels[i + 2]) ++count;
      return count > least ? count : 0;
    };
    await waitFor(page, litPixels, 1000, patience);
    const menu = await pageState(page);
    check('the port menu is in text mode', menu.mode === textMode && !menu.menuDone,
          JSON.stringify(menu.modes));
    const lit = await page.evaluate(litPixels);
    check('the menu\'s text is on the canvas', lit > 1000, `${lit} lit pixels`);
    check('the page offers the eight ports as buttons',
          (await page.locator('#ports button:visible').count()) === 8);

    // Whole multiples of 320x240 where they fit, else the largest 4:3 area.
    for (const [viewport, expected] of [
      [{ width: 800, height: 700 }, { width: 640, height: 480 }],
      [{ width: 1000, height: 850 }, { width: 960, height: 720 }],
      [{ width: 300, height: 600 }, { width: 300, height: 225 }],
    ]) {
      await page.setViewportSize(viewport);
      // Laid out anew once the page has seen the resize.
      await waitFor(page, ({ width, height }) => {
        const box = document.getElementById('screen-box').getBoundingClientRect();
        return box.width === width && box.height === height;
      }, expected, patience);
      const box = await page.locator('#screen-box').boundingBox();
      check(`in ${viewport.width}x${viewport.height} the screen is ${expected.width}x${expected.height}`,
            box.width === expected.width && box.height === expected.height, JSON.stringify(box));
    }
    await page.setViewportSize({ width: 800, height: 700 });
    await page.click('#fullscreen');
    const full = await waitFor(page, () => document.fullscreenElement?.id === 'stage', null, patience);
    check('the full-screen button fills the screen with the stage', full);
    if (full) await page.evaluate(() => document.exitFullscreen());

    await page.keyboard.press('2');
    const into = await waitFor(page, () => window.introPage.state.modes.includes(0x13), null, patience);
    check('a digit starts the show', into, JSON.stringify((await pageState(page)).modes));
    check('the port buttons go once the show runs',
          (await page.locator('#ports button:visible').count()) === 0);

    // Typed at the menu, the digit starts a fresh machine that has it from
    // power-on, as every later run does.
    const runsBefore = (await pageState(page)).runs;
    await page.setInputFiles('#module-file', {
      name: 'letter.mod', mimeType: 'application/octet-stream',
      buffer: Buffer.from('Dear friend, this is a letter and no module at all.\n'.repeat(20)),
    });
    const refused = await waitFor(
      page, () => document.getElementById('message').textContent.includes('Not a module'), null, patience);
    check('a bad module gives a message on the page', refused,
          await page.locator('#message').textContent());
    const restarted = await waitFor(
      page, (runs) => { const s = window.introPage.state; return s.runs === runs + 1 && s.frame > 70; },
      runsBefore, patience);
    const afterBad = await pageState(page);
    check('after a bad module the show goes on, past the menu',
          restarted && !afterBad.ended && afterBad.mode !== textMode, JSON.stringify(afterBad));

    await page.setInputFiles('#module-file', {
      name: 'mine.mod', mimeType: 'application/octet-stream',
      buffer: readFileSync(`${webDir}/quibbart.mod`),
    });
    const taken = await waitFor(
      page, () => document.getElementById('message').textContent === 'Playing mine.mod.', null, patience);
    check('a dropped module is taken', taken, await page.locator('#message').textContent());
    await page.close();
  }

  // --- straight into the show from the address ---------------------------------
  {
    // The headless host's run of the same show: its picture of the frame the
    // page keeps, and from its trace the frame where the first text page
    // starts (the second switch to mode 13h; the title's is the first).
    const shot = `${workDir}/headless-${captureFrame}.png`;
    const trace = `${workDir}/headless.jsonl`;
    const wav = `${workDir}/headless.wav`;
    execFileSync(introExe, ['--headless', '--port', '2', '--seconds', '120', '--trace', trace,
                            '--wav', wav, '--screenshot', `${captureFrame}:${shot}`],
                 { stdio: 'ignore' });
    const expected = readPngRgb(shot);
    const modeSets = readFileSync(trace, 'utf8').split('\n').filter((line) => line)
      .map((line) => JSON.parse(line)).filter((e) => e.event === 'mode_set' && e.mode === mode13h);
    // Without text pages yet, a moment well into the show stands in.
    const textPageFrame = modeSets.length >= 2 ? modeSets[1].frame : null;
    const keyFrame = textPageFrame !== null ? textPageFrame + 70 : 700;

    const page = await openPage(session.browser, errors);
    await page.goto(`${session.url}?port=2&capture=${captureFrame}`);
    await waitFor(page, () => window.introPage?.state.picturesMade > 0, null, patience);
    // The first click only starts the sound; the show goes on.
    await page.click('#screen');
    const captured = await waitFor(page, () => window.introPage.state.capture, null, patience);
    check(`frame ${captureFrame} was kept`, captured);
    if (captured) {
      const picture = await page.evaluate(() => {
        const { width, height, rgb } = window.introPage.state.capture;
        return { width, height, rgb: Array.from(rgb) };
      });
      let differing = 0;
      for (let i = 0; i < expected.rgb.length; i += 3) {
        if (expected.rgb[i] !== picture.rgb[i] || expected.rgb[i + 1] !== picture.rgb[i + 1] ||
            expected.rgb[i + 2] !== picture.rgb[i + 2]) ++differing;
      }
      check(`frame ${captureFrame} is the headless host's, pixel for pixel`,
            picture.width === expected.width && picture.height === expected.height &&
            picture.rgb.length === expected.rgb.length && differing === 0,
            `${picture.width}x${picture.height}, ${differing} pixels differ`);
    }
    await page.screenshot({ path: `${workDir}/page-title.png` });
    const running = await pageState(page);
    check('the first click did not end the show', !running.ended, JSON.stringify(running));

    // The page's sound so far against the headless host's over the same
    // stretch of the show: both silent, or both not.
    const sound = await page.evaluate(() => window.introPage.audioStats());
    const headlessPeak = wavPeak(wav, running.frame / 70.086);
    console.log(`sound: page peak ${sound?.peak}, headless peak ${headlessPeak}, ` +
                `underruns ${sound?.underruns}`);
    check('the audio graph plays the card\'s sound',
          sound && sound.framesOut > 0 && (sound.peak > silence) === (headlessPeak > silence),
          JSON.stringify(sound));
    const reached = await waitFor(
      page, (frame) => window.introPage.state.frame >= frame, keyFrame, 150000);
    check(`the show reaches frame ${keyFrame}` +
          (textPageFrame !== null ? ', a second into the first text page' : ''), reached,
          JSON.stringify(await pageState(page)));
    await page.screenshot({ path: `${workDir}/page-text.png` });
    await page.keyboard.press('x');
    const ended = await waitFor(page, () => window.introPage.state.ended, null, patience);
    const end = await pageState(page);
    check(`a key ${textPageFrame !== null ? 'at a text page' : 'during the show (no text pages yet)'}` +
          ' ends the show in text mode', ended && end.mode === textMode, JSON.stringify(end));
    const endControls = await controlsShown(page);
    check('the ended show offers "Run again" and the timeline, no Pause',
          JSON.stringify(endControls) === JSON.stringify(endState), JSON.stringify(endControls));
    await page.click('#again');
    const again = await waitFor(
      page, () => { const s = window.introPage.state; return s.runs === 2 && s.frame > 70; }, null,
      patience);
    const second = await pageState(page);
    check('"Run again" starts the show afresh, past the menu',
          again && !second.ended && second.mode !== textMode, JSON.stringify(second));
    await page.close();
  }

  // --- a show that ends by itself, before any gesture -----------------------------
  {
    const page = await openPage(session.browser, errors);
    await page.goto(`${session.url}?port=2&key-at=3`);
    await waitFor(page, () => window.introPage?.state.picturesMade > 0, null, patience);
    const running = await controlsShown(page);
    const ended = await waitFor(page, () => window.introPage.state.ended, null, patience);
    const endControls = await controlsShown(page);
    check('the sound hint shows until the show ends by itself; then the page is in its end state',
          running.hint && ended && JSON.stringify(endControls) === JSON.stringify(endState),
          JSON.stringify({ running, endControls }));
    // The host's pause and step keys have nothing to hold.
    await page.keyboard.press('F9');
    await page.keyboard.press('F4');
    await page.waitForTimeout(200);
    check('after the end, F9 and F4 neither pause nor step', !(await pageState(page)).paused);
    await page.click('#again');
    // One look at the page: the new run, not yet ended by its key, with the
    // sound started by the click.
    const again = await waitFor(page, () => {
      const s = window.introPage.state;
      return s.runs === 2 && s.frame >= 0 && !s.ended &&
        document.getElementById('play').checkVisibility() &&
        !document.getElementById('sound-hint').checkVisibility();
    }, null, patience);
    check('"Run again" brings Pause back and, a gesture, starts the sound', again,
          JSON.stringify(await controlsShown(page)));
    await page.close();
  }

  // --- a fault in the address --------------------------------------------------
  {
    const page = await openPage(session.browser, errors);
    await page.goto(`${session.url}?port=12&screenshot=1`);
    const told = await waitFor(page, () => window.introPage?.state.ended, null, patience);
    const state = await pageState(page);
    check('a bad address parameter is named on the page and nothing runs',
          told && state.picturesMade === 0 &&
          state.messages.includes('The page\'s address: "screenshot" is not an option of the page.') &&
          state.messages.includes("The page's address: --port: the port menu takes a digit " +
                                  "from 0 to 8 (1 to 8 choose ports 210h to 280h, 0 chooses " +
                                  "200h): '12'"),
          JSON.stringify(state.messages));
    await page.close();
  }
} finally {
  await session.close();
}
check('no console errors', errors.length === 0, errors.join('; '));
process.exit(summary());
