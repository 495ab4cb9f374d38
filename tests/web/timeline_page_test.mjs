// The page's timeline in headless Chromium: its scenes are where the
// headless host's trace puts them; the address opens the show at a scene or
// a moment; what is shown and heard after a seek (click, drag, keys), a
// pause and steps is what a run through the same moments shows and plays;
// a hidden tab holds the show; after a hold over a suspended audio context
// the show plays on at once; the digit typed at the menu is kept across
// seeks and other keys still end the show.
//   node tests/web/timeline_page_test.mjs WEB_DIR INTRO_EXECUTABLE WORK_DIR
// Exits 77 (skipped) when Chromium, playwright-core or the web build is
// missing.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import {
  checks, openBrowser, openPage, pageState, patience, testArguments, waitFor,
} from './browser.mjs';
import { readPngRgb } from './png.mjs';

const [webDir, introExe, workDir] = await testArguments();
const { check, summary } = checks();

const textMode = 0x03;
const sceneNames = ['title', 'digits', 'page1', 'moire', 'page2', 'gears', 'page3'];
const framesCompared = 50;

// The headless host's run: the scenes from its trace's mode sets (after the
// start-up one, each switch to 0Dh or 13h begins the next), and a picture.
const trace = `${workDir}/headless.jsonl`;
execFileSync(introExe, ['--headless', '--port', '2', '--seconds', '113', '--trace', trace],
             { stdio: 'ignore' });
const sceneFrames = readFileSync(trace, 'utf8').split('\n').filter((line) => line)
  .map((line) => JSON.parse(line))
  .filter((e) => e.event === 'mode_set' && (e.mode === 0x0d || e.mode === 0x13))
  .slice(1).map((e) => e.frame);
const moireFrame = sceneFrames[3];
const moireShot = `${workDir}/headless-moire.png`;
execFileSync(introExe, ['--headless', '--port', '2', '--seconds', '60',
                        '--screenshot', `${moireFrame}:${moireShot}`], { stdio: 'ignore' });

// Keeps the page's audio context where the test can suspend it, as a
// browser may while the show is held (a tab in the background, a device
// saving power).
const keepAudioContext = () => {
  const PageAudioContext = window.AudioContext;
  window.AudioContext = class extends PageAudioContext {
    constructor(options) {
      super(options);
      window.testAudioContext = this;
    }
  };
};

const seekDone = (page) => waitFor(page, () => {
  const seeks = window.introPage.state.seeks;
  return seeks.length && seeks[seeks.length - 1].shownAt !== null;
}, null, patience);
const lastSeek = async (page) => (await pageState(page)).seeks.at(-1);
// The picture on the canvas, hashed as the page hashes the machine's.
const canvasHash = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let h = 0x811c9dc5;
  for (let i = 0; i < rgba.length; ++i) {
    if ((i & 3) !== 3) h = Math.imul(h ^ rgba[i], 0x01000193) >>> 0;
  }
  return h;
});
// Until two display refreshes after this call have come: any picture due
// before it is then on the screen, however late a busy machine's refreshes.
const refreshed = async (page) => {
  const from = (await pageState(page)).refreshes;
  await waitFor(page, (n) => window.introPage.state.refreshes >= n + 2, from, patience);
};
const hashes = (page) => page.evaluate(() => window.introPage.hashes());
const stats = (page) => page.evaluate(() => window.introPage.audioStats());
// The worklet's figures, with the audio context's clock (in ms) as they
// were read: the clock moves on by what the device played, so that a device
// a busy machine slows down is slower in both.
const soundAndClock = (page) => page.evaluate(async () => {
  const sound = await window.introPage.audioStats();
  return { ...sound, audioMs: window.introPage.clocks().audioMs };
});

// The frames from `first` on that both records hold, and those that differ.
function compare(reference, seen, first) {
  const differ = [];
  let compared = 0;
  for (let f = first; f < first + framesCompared; ++f) {
    if (!(f in seen.pictures) || !(f in reference.pictures)) continue;
    ++compared;
    if (seen.pictures[f] !== reference.pictures[f]) differ.push(`picture ${f}`);
    // The sound handed over after picture f is the frame's before it, from
    // the retrace before; a run shown from `first` has none of that frame's.
    if (f > first && seen.sound[f] !== reference.sound[f]) differ.push(`sound ${f}`);
  }
  return { compared, differ };
}

const errors = [];
const session = await openBrowser(webDir);
try {
  // --- the address opens the show at a scene ------------------------------------
  {
    const page = await openPage(session.browser, errors);
    await page.goto(`${session.url}?port=2&scene=moire&capture=${moireFrame}`);
    const timed = await waitFor(page, () => window.introPage?.state.timeline, null, patience);
    const state = await pageState(page);
    const line = state.timeline;
    console.log(`timeline found in ${line?.scan_ms} ms`);
    check('the timeline names the seven scenes of the first pass, where the headless trace has them',
          timed && line.complete &&
          JSON.stringify(line.scenes.map((s) => [s.name, s.frame])) ===
            JSON.stringify(sceneNames.map((name, i) => [name, sceneFrames[i]])) &&
          line.end_frame === sceneFrames[7],
          JSON.stringify({ line, sceneFrames }));
    const captured = await waitFor(page, () => window.introPage.state.capture, null, patience);
    const expected = readPngRgb(moireShot);
    const picture = captured && await page.evaluate(() => Array.from(window.introPage.state.capture.rgb));
    check('?scene=moire opens on the moire\'s first frame, the headless host\'s picture',
          captured && picture.length === expected.rgb.length &&
          picture.every((v, i) => v === expected.rgb[i]) &&
          (await lastSeek(page))?.frame === moireFrame,
          JSON.stringify(await lastSeek(page)));
    check('the timeline shows the scenes by name',
          (await page.locator('#timeline-bar .scene').allTextContents()).join(' ') ===
            sceneNames.join(' '));
    await page.close();
  }

  // --- seeks against a run through the same moments -------------------------------
  {
    const page = await openPage(session.browser, errors);
    await page.addInitScript(keepAudioContext);
    await page.goto(`${session.url}?port=2`);
    await waitFor(page, () => window.introPage?.state.timeline, null, patience);
    await page.click('#screen');  // starts the sound
    await waitFor(page, () => window.introPage.clocks().audioMs > 0, null, patience);
    const line = (await pageState(page)).timeline;
    const box = await page.locator('#timeline-bar').boundingBox();
    // Each way of seeking lands on a frame; a run sought to 1.5 s before it
    // plays through the frame, and the two must agree frame for frame.
    const ways = [
      ['a click on the bar', async () => page.mouse.click(box.x + box.width * 0.6, box.y + 5)],
      ['F8, the next scene', async () => page.keyboard.press('F8')],
      ['F6, ten seconds on', async () => page.keyboard.press('F6')],
      ['a drag along the bar', async () => {
        await page.mouse.move(box.x + box.width * 0.2, box.y + 5);
        await page.mouse.down();
        for (let i = 1; i <= 5; ++i) await page.mouse.move(box.x + box.width * (0.2 + i * 0.05), box.y + 5);
        await page.mouse.up();
      }],
      ['Home, the title', async () => page.keyboard.press('Home')],
      ['F7, the previous scene', async () => page.keyboard.press('F7')],
    ];
    for (const [way, act] of ways) {
      await page.evaluate(() => window.introPage.record(true));
      const before = await stats(page);
      await act();
      await seekDone(page);
      const seek = await lastSeek(page);
      const soon = await soundAndClock(page);
      // The frames to compare, and a second of the sound after the seek.
      await waitFor(page, ({ frame, count, since }) =>
        window.introPage.state.frame >= frame + count &&
          window.introPage.clocks().audioMs >= since + 1000,
      { frame: seek.frame, count: framesCompared, since: soon.audioMs }, patience);
      const seen = await hashes(page);
      const after = await soundAndClock(page);
      const stateAfter = await pageState(page);
      // The reference: the same frames reached by playing through them.
      await page.evaluate(() => window.introPage.record(true));
      await page.evaluate((s) => window.introPage.seek(Math.max(0, s - 1.5)), seek.seconds);
      await waitFor(page, ({ frame, count }) => window.introPage.state.frame >= frame + count,
                    { frame: seek.frame, count: framesCompared }, patience);
      const reference = await hashes(page);
      const { compared, differ } = compare(reference, seen, seek.frame);
      check(`${way}: to frame ${seek.frame} in ${seek.latencyMs.toFixed(0)} ms; ` +
            `${compared} frames of picture and sound as a run through them`,
            compared >= framesCompared - 2 && differ.length === 0 && !stateAfter.ended &&
            stateAfter.mode !== textMode,
            `${compared} compared; ${differ.slice(0, 5).join(', ')}; ended ${stateAfter.ended}`);
      // The sound plays on from there: in the second after it, the card's
      // frames (30870 a second) went out as the audio clock moved on (less
      // what the two readings' round trips to the worklet take), and it never
      // ran dry.
      const heard = ((after.audioMs - soon.audioMs) / 1000) * 30870;
      check(`${way}: the sound plays in the second after it, without an underrun`,
            after.underruns === before.underruns && after.taken - soon.taken > 0.8 * heard,
            JSON.stringify({ before, soon, after }));
      await page.evaluate((s) => window.introPage.seek(s), seek.seconds);  // back for the next
      await seekDone(page);
    }
    const keySeeks = (await pageState(page)).seeks;
    const f8 = keySeeks.find((s) => sceneFrames.includes(s.frame) && s.frame !== sceneFrames[0]);
    check('F8 lands on a scene\'s first frame', Boolean(f8), JSON.stringify(keySeeks));
    check('Home lands on the title\'s first frame',
          keySeeks.some((s) => s.frame === sceneFrames[0]), JSON.stringify(keySeeks));

    // --- pause and steps ---------------------------------------------------------
    await page.keyboard.press('F9');
    await refreshed(page);
    const held = await pageState(page);
    const heldStats = await stats(page);
    const heldClock = await page.evaluate(() => window.introPage.clocks().showMs);
    const heldHash = await canvasHash(page);
    await page.waitForTimeout(700);
    const still = await pageState(page);
    const stillStats = await stats(page);
    check('F9 pauses: the picture stays and the machine waits',
          held.paused && still.shownFrame === held.shownFrame && still.frame === held.frame &&
          (await canvasHash(page)) === heldHash && (await page.locator('#play').textContent()) === 'Play',
          JSON.stringify({ held: [held.shownFrame, held.frame], still: [still.shownFrame, still.frame] }));
    check('paused, the sound holds its place', stillStats.taken === heldStats.taken &&
          stillStats.underruns === heldStats.underruns, JSON.stringify({ heldStats, stillStats }));
    await page.evaluate(() => window.introPage.record(true));
    const steps = [];
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.press('F4');
      await waitFor(page, (f) => window.introPage.state.shownFrame > f, held.shownFrame + i, patience);
      await page.waitForTimeout(100);
      const s = await pageState(page);
      const recorded = (await hashes(page)).pictures[s.shownFrame];
      steps.push({ shown: s.shownFrame, canvas: await canvasHash(page), recorded });
    }
    const steppedStats = await stats(page);
    const steppedClock = await page.evaluate(() => window.introPage.clocks().showMs);
    check('F4 steps one frame at a time, each the machine\'s picture',
          steps.every((s, i) => s.shown === held.shownFrame + i + 1 &&
                                (s.recorded === undefined || s.canvas === s.recorded)),
          JSON.stringify(steps));
    // The show's clock moved on to each picture in turn, and the sound by as
    // much: the card's frames at its rate (30870 Hz for 20 voices).
    const stepFrames = steppedStats.taken - stillStats.taken;
    const expectedFrames = ((steppedClock - heldClock) / 1000) * 30870;
    check('the steps move the sound on as far as the show\'s clock',
          steppedClock > heldClock && Math.abs(stepFrames - expectedFrames) < 2,
          `${stepFrames} card frames for ${(steppedClock - heldClock).toFixed(2)} ms`);
    await page.keyboard.press('Pause');
    const resumed = await waitFor(
      page, (f) => window.introPage.state.shownFrame > f + 10, held.shownFrame + 3, patience);
    const playing = await pageState(page);
    check('Pause plays on from the frame shown, without a seek',
          resumed && !playing.paused && playing.seeks.length === keySeeks.length,
          JSON.stringify({ shown: playing.shownFrame, seeks: playing.seeks.length }));

    // --- a hidden tab -----------------------------------------------------------
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      Object.defineProperty(document, 'visibilityState',
                            { value: h ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const stallsBefore = await page.evaluate(() => window.introPage.pacerStalls());
    await setHidden(true);
    await refreshed(page);
    const hidden = await pageState(page);
    await page.waitForTimeout(1500);
    const stillHidden = await pageState(page);
    await setHidden(false);
    // Shown again: its first new picture is the one after the hidden one,
    // not one as far on as the time it was hidden.
    await waitFor(page, (f) => window.introPage.state.shownFrame > f, hidden.shownFrame, patience);
    const visible = await pageState(page);
    const stallsAfter = await page.evaluate(() => window.introPage.pacerStalls());
    check('a hidden tab holds the show; shown again it plays on from there',
          hidden.paused && stillHidden.shownFrame === hidden.shownFrame && !visible.paused &&
          visible.shownFrame > hidden.shownFrame && visible.shownFrame < hidden.shownFrame + 70 &&
          stallsAfter === stallsBefore,
          JSON.stringify({ hidden: hidden.shownFrame, still: stillHidden.shownFrame,
                           visible: visible.shownFrame, stallsBefore, stallsAfter }));

    // --- a hold while the audio clock stands still -------------------------------
    // Released, the show plays on from where it was held at once, however
    // long the audio context stood still meanwhile and whether it plays
    // again before the release or just after: the show's clock owes the audio
    // clock only as much as that clock moved during the hold.
    const standstillMs = 3000;
    const suspend = () => page.evaluate(() => window.testAudioContext.suspend());
    const resume = () => page.evaluate(() => window.testAudioContext.resume());
    for (const [hold, holdOn, holdOff, resumedAfter] of [
      ['a pause, resumed before it ends', () => page.keyboard.press('F9'),
       () => page.keyboard.press('F9'), false],
      ['a hidden tab, resumed before it is shown', () => setHidden(true), () => setHidden(false),
       false],
      ['a pause, resumed just after it ends', () => page.keyboard.press('F9'),
       () => page.keyboard.press('F9'), true],
    ]) {
      await holdOn();
      await refreshed(page);
      const before = await pageState(page);
      await suspend();
      await page.waitForTimeout(standstillMs);
      if (!resumedAfter) await resume();
      await holdOff();
      if (resumedAfter) {
        await page.waitForTimeout(100);
        await resume();
      }
      const released = Date.now();
      const moved = await waitFor(
        page, (f) => window.introPage.state.shownFrame > f + 10, before.shownFrame, patience);
      const tookMs = Date.now() - released;
      check(`the audio context suspended during ${hold}: the show plays on at once`,
            before.paused && moved && tookMs < standstillMs / 2,
            `${tookMs} ms until 10 frames on from ${before.shownFrame}; held ${before.paused}`);
    }

    // --- the address as a link ----------------------------------------------------
    // Paused, a seek shows its frame and holds there: the moire in full
    // swing, for the README's picture of the page.
    await page.keyboard.press('F9');
    const count = (await pageState(page)).seeks.length;
    await page.evaluate((s) => window.introPage.seek(s), line.scenes[3].seconds + 469 / 70.086);
    await seekDone(page);
    await page.waitForTimeout(300);
    const here = await pageState(page);
    check('paused, a seek shows its frame and stays paused',
          here.paused && here.seeks.length === count + 1 && here.shownFrame === here.seeks.at(-1).frame,
          JSON.stringify({ paused: here.paused, shown: here.shownFrame, seek: here.seeks.at(-1) }));
    const link = await page.evaluate(() => location.href);
    await page.screenshot({ path: `${workDir}/page-timeline.png` });
    const other = await openPage(session.browser, errors);
    await other.goto(link);
    await waitFor(other, () => window.introPage?.state.seeks.at(-1)?.shownAt, null, patience);
    const opened = await lastSeek(other);
    check('paused, the address is a link that opens the page on the frame shown',
          /[?&]t=\d+\.\d\d/.test(link) && opened?.frame === here.shownFrame,
          `${link}: ${JSON.stringify(opened)} for ${here.shownFrame}`);
    await other.close();
    await page.close();
  }

  // --- the menu's digit across seeks ------------------------------------------------
  {
    const page = await openPage(session.browser, errors);
    await page.goto(session.url);
    await waitFor(page, () => window.introPage?.state.picturesMade > 0, null, patience);
    await page.waitForTimeout(300);
    check('at the menu there is no timeline yet',
          !(await pageState(page)).timeline && !(await page.locator('#timeline').isVisible()));
    await page.keyboard.press('2');
    const timed = await waitFor(page, () => window.introPage.state.timeline, null, patience);
    await page.keyboard.press('F8');
    await seekDone(page);
    await page.waitForTimeout(300);
    const sought = await pageState(page);
    check('after the digit at the menu the timeline seeks, and the show goes on past the menu',
          timed && (await page.locator('#timeline').isVisible()) && sought.seeks.length === 1 &&
          sought.seeks[0].frame === sceneFrames[0] && sought.mode !== textMode && !sought.ended,
          JSON.stringify({ seeks: sought.seeks, mode: sought.mode }));
    await page.keyboard.press('x');
    const ended = await waitFor(page, () => window.introPage.state.ended, null, patience);
    check('another key still ends the show', ended && (await pageState(page)).mode === textMode);
    await page.keyboard.press('F8');
    await seekDone(page);
    await page.waitForTimeout(300);
    const again = await pageState(page);
    check('after the end, a seek starts the show again there',
          !again.ended && again.seeks.length === 2 && again.seeks[1].frame === sceneFrames[1] &&
          again.mode !== textMode, JSON.stringify({ ended: again.ended, seeks: again.seeks }));
    await page.close();
  }
} finally {
  await session.close();
}
check('no console errors', errors.length === 0, errors.join('; '));
process.exit(summary());
