// The intro's web page in headless Chromium for 30 s of the show: how the
// display's refreshes, the machine's pictures and the sound kept up, how
// long the page takes to show its first picture (on a slow link too), and
// how big it is. Then 20
// seeks over the timeline's first pass: how long each takes until its first
// picture is on the screen, and the frames dropped and the underruns in the
// second after each.
//   node bench/web_bench.mjs WEB_DIR [SECONDS]
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { compressed } from '../host/web/compress.mjs';
import { missing, openBrowser, openPage, pageState } from '../tests/web/browser.mjs';

const [webDir, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg ?? 30);
const absent = await missing(webDir);
if (absent) {
  console.log(`web_bench: skipped: ${absent}`);
  process.exit(0);
}

// What a visitor loads: the page, its scripts and style, the wasm, the
// module, the manifest; plain, and compressed as the build compresses them
// (the .gz and .br files beside them, which serve.mjs sends).
const served = readdirSync(webDir).filter((name) => /\.(html|js|css|wasm|mod|webmanifest)$/.test(name));
const kb = (n) => (n / 1024).toFixed(0);
const sizes = { plain: 0, gz: 0, br: 0 };
for (const name of served) {
  const body = readFileSync(`${webDir}/${name}`);
  const plain = statSync(`${webDir}/${name}`).size;
  const packed = compressed(body);
  const gz = packed.gz.length, br = packed.br.length;
  sizes.plain += plain;
  sizes.gz += gz;
  sizes.br += br;
  console.log(`  ${name.padEnd(20)} ${kb(plain).padStart(4)} KB, gzip ${kb(gz).padStart(4)} KB, brotli ${kb(br).padStart(4)} KB`);
}
console.log(`page: ${served.length} files, ${kb(sizes.plain)} KB (${kb(sizes.gz)} KB gzipped, ` +
            `${kb(sizes.br)} KB brotli); the build's compressed files ` +
            `${existsSync(`${webDir}/intro.wasm.br`) ? 'are there' : 'are missing'}`);

// The first picture on a throttled network, in a fresh browser context (an
// empty cache, no service worker), through serve.mjs; as Chromium's
// emulation of a slow link does it (its "Fast 3G" preset's figures).
const networks = [
  { name: 'Fast 3G (1.6 Mbit/s, 562 ms)', latency: 562, down: 1.6e6, up: 0.75e6 },
  { name: '4G (9 Mbit/s, 170 ms)', latency: 170, down: 9e6, up: 1.5e6 },
  { name: 'loopback', latency: 0, down: -1, up: -1 },
];
async function firstPictureOn(session, network, search) {
  const context = await session.browser.newContext({ viewport: { width: 800, height: 700 } });
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: network.latency,
      downloadThroughput: network.down < 0 ? -1 : network.down / 8,
      uploadThroughput: network.up < 0 ? -1 : network.up / 8,
    });
    await page.goto(`${session.url}${search}`);
    await page.waitForFunction(() => window.introPage?.state.firstPictureAt !== null, null,
                               { polling: 5, timeout: 120000 });
    return (await pageState(page)).firstPictureAt;
  } finally {
    await context.close();
  }
}

const errors = [];
const session = await openBrowser(webDir);
try {
  // The menu, as a visitor first sees it, and straight into the show, which
  // needs the module at once.
  for (const [what, search] of [['the menu', ''], ['?port=2', '?port=2']]) {
    for (const network of networks) {
      // Three runs each: the network's emulation varies from one to the next.
      const times = [];
      for (let run = 0; run < 3; ++run) times.push(await firstPictureOn(session, network, search));
      times.sort((a, b) => a - b);
      console.log(`first picture (${what}) on ${network.name}: median ${times[1].toFixed(0)} ms ` +
                  `(${times.map((t) => t.toFixed(0)).join(', ')}) after the page was asked for`);
    }
  }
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
