// The intro's web page in headless Chromium for 30 s of the show: how the
// display's refreshes, the machine's pictures and the sound kept up, how
// long the page takes to show its first picture, and how big it is. Then 20
// seeks over the timeline's first pass: how long each takes until its first
// picture is on the screen, and the frames dropped and the underruns in the
// second after each.
//   node bench/web_bench.mjs WEB_DIR [SECONDS]
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { missing, openBrowser, openPage, pageState } from '../tests/web/browser.mjs';

const [webDir, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg ?? 30);
const absent = await missing(webDir);
if (absent) {
  console.log(`web_bench: skipped: ${absent}`);
  process.exit(0);
}

// What a visitor loads: the page, its scripts and style, the wasm, the module.
const served = readdirSync(webDir).filter((name) => /\.(html|js|css|wasm|mod)$/.test(name));
let bytes = 0, gzipped = 0;
for (const name of served) {
  const body = readFileSync(`${webDir}/${name}`);
  bytes += statSync(`${webDir}/${name}`).size;
  gzipped += gzipSync(body).length;
}
const kb = (n) => (n / 1024).toFixed(0);
console.log(`page: ${served.length} files, ${kb(bytes)} KB (${kb(gzipped)} KB gzipped); ` +
            `intro.wasm ${kb(statSync(`${webDir}/intro.wasm`).size)} KB`);

const errors = [];
const session = await openBrowser(webDir);
try {
  const page = await openPage(session.browser, errors);
  const asked = Date.now();
  await page.goto(`${session.url}?port=2`);
  await page.waitForFunction(() => window.introPage?.state.firstPictureAt !== null, null,
                             { polling: 5 });
  const firstAt = (await pageState(page)).firstPictureAt;
  console.log(`first picture ${firstAt.toFixed(0)} ms after the page was asked for ` +
              `(${Date.now() - asked} ms until the benchmark saw it)`);
  await page.click('#screen');  // starts the sound
  await page.waitForTimeout(1000);
  const start = await pageState(page);
  const clocksStart = await page.evaluate(() => window.introPage.clocks());
  const soundStart = await page.evaluate(() => window.introPage.audioStats());
  await page.waitForTimeout(seconds * 1000);
  const end = await pageState(page);
  const clocksEnd = await page.evaluate(() => window.introPage.clocks());
  const sound = await page.evaluate(() => window.introPage.audioStats());
  const stalls = await page.evaluate(() => window.introPage.pacerStalls());
  const d = (field) => end[field] - start[field];
  const refreshRate = d('refreshes') / seconds;
  console.log(`over ${seconds} s of the show (display ${refreshRate.toFixed(1)} Hz):`);
  console.log(`  machine pictures     ${d('picturesMade')} (${(d('picturesMade') / seconds).toFixed(2)}/s)`);
  console.log(`  display refreshes    ${d('refreshes')}`);
  console.log(`  presented (new)      ${d('refreshesWithNewPicture')}`);
  console.log(`  dropped (late)       ${d('lateRefreshes')}`);
  console.log(`  repeated, not late   ${d('repeatedRefreshes')}`);
  console.log(`  superseded pictures  ${d('picturesNotShown')} (two pictures in one refresh)`);
  console.log(`  pacer stalls         ${stalls}`);
  // Virtual time (retraces at 70.086 Hz) against the clocks, over the window.
  const virtualMs = (d('frame') * 1000) / 70.086;
  const pageMs = clocksEnd.pageMs - clocksStart.pageMs;
  console.log(`  machine busy         ${(100 * (1 - d('sleptMs') / pageMs)).toFixed(1)} % of the page's time`);
  if (clocksStart.audioMs !== null) {
    const audioMs = clocksEnd.audioMs - clocksStart.audioMs;
    console.log(`  virtual - audio clock ${(virtualMs - audioMs).toFixed(1)} ms over ${(audioMs / 1000).toFixed(2)} s` +
                ` (page clock: ${(virtualMs - pageMs).toFixed(1)} ms)`);
  }
  if (sound && soundStart) {
    console.log(`  audio underruns      ${sound.underruns - soundStart.underruns}` +
                ` (${sound.sampleRate} Hz, ${((sound.framesOut - soundStart.framesOut) / sound.sampleRate).toFixed(2)} s played, ` +
                `queue ${sound.queuedMs.toFixed(0)} ms)`);
  }
  await seekFigures(page);
  if (errors.length) console.log(`  page errors: ${errors.join('; ')}`);
} finally {
  await session.close();
}

// Seeks to 20 moments spread over the first pass, in an order that jumps
// back and forth; after each, the show plays a second.
async function seekFigures(page) {
  const { timeline } = await pageState(page);
  if (!timeline) {
    console.log('seeks: no timeline');
    return;
  }
  const count = 20;
  const latencies = [];
  let dropped = 0, underruns = 0, missed = 0;
  for (let i = 0; i < count; ++i) {
    const seconds = (((i * 7) % count) + 0.5) / count * timeline.end_seconds;
    const before = await pageState(page);
    const soundBefore = await page.evaluate(() => window.introPage.audioStats());
    await page.evaluate((s) => window.introPage.seek(s), seconds);
    const shown = await page.waitForFunction(() => window.introPage.state.seeks.at(-1).shownAt,
                                             null, { polling: 10, timeout: 5000 })
      .then(() => true, () => false);
    if (!shown) {
      ++missed;
      continue;
    }
    const seek = (await pageState(page)).seeks.at(-1);
    latencies.push(seek.latencyMs);
    // The second after the seek's first picture.
    await page.waitForFunction((at) => performance.now() >= at + 1000, seek.shownAt, { polling: 20 });
    const after = await pageState(page);
    const soundAfter = await page.evaluate(() => window.introPage.audioStats());
    dropped += after.lateRefreshes - before.lateRefreshes;
    if (soundBefore && soundAfter) underruns += soundAfter.underruns - soundBefore.underruns;
  }
  latencies.sort((a, b) => a - b);
  const median = latencies.length
    ? (latencies[(latencies.length - 1) >> 1] + latencies[latencies.length >> 1]) / 2 : NaN;
  console.log(`seeks over the first pass (${latencies.length} of ${count}, to their first picture ` +
              'on the screen; target at most 300 ms):');
  console.log(`  latency median       ${median.toFixed(0)} ms, worst ${latencies.at(-1)?.toFixed(0)} ms`);
  console.log(`  in the second after each: dropped ${dropped} frames, ${underruns} audio underruns` +
              (missed ? `; ${missed} seeks never showed their picture` : ''));
}
