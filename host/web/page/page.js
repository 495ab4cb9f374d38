// The page: runs the intro's WebAssembly, draws its pictures on the canvas
// at each display refresh, passes keys and clicks to the machine's
// keyboard, plays the card's sound through an AudioWorklet and keeps the
// clock the machine is paced against. Under the screen, the timeline of the
// show's first pass plays, pauses, steps and seeks it.
import createIntro from './intro.js';
import { enterFullScreen, toggleFullScreen } from './full_screen.js';
import { pcKey } from './keys.js';
import { pageLayout } from './layout.js';
import { registerWorker } from './offline.js';
import { onPress } from './press.js';
import { shareLink } from './share.js';
import {
  addressStart, clampSeconds, nextSceneStart, previousSceneStart, shareableSearch, startSeconds,
} from './timeline.js';
import { TimelineBar } from './timeline_bar.js';

const screen = document.getElementById('screen');
const screenBox = document.getElementById('screen-box');
const stage = document.getElementById('stage');
const messageLine = document.getElementById('message');
const portButtons = document.getElementById('ports');
const soundHint = document.getElementById('sound-hint');
// On a touch screen the gesture that lets the sound start is a tap.
if (matchMedia('(pointer: coarse)').matches) soundHint.textContent = 'Tap for sound';
const context2d = screen.getContext('2d', { alpha: false });
const { layout, revealControls } = pageLayout({
  stage, screenBox, panel: document.getElementById('panel'),
});

const spaceKey = { ascii: 0x20, scan: 0x39 };
const textMode = 0x03;

// --- the address: the command line's choices ---------------------------------

// Parameters that become the program's options; each may repeat.
const optionNames = ['port', 'key-at', 'seconds', 'gus-port', 'no-gus', 'cpu-speed'];
const params = new URLSearchParams(location.search);
const args = [];
const unknown = [];
for (const [name, value] of params) {
  if (optionNames.includes(name)) {
    args.push('--' + name);
    if (value !== '') args.push(value);
  } else if (!['capture', 't', 'scene'].includes(name)) {
    unknown.push(name);
  }
}
// Where the show is to start once the timeline is known.
let pendingStart = addressStart(params);
// The frame whose picture is kept for a look from outside (tests).
const captureFrame = params.has('capture') ? Number(params.get('capture')) : -1;
const portGiven = params.has('port');

// --- what the page knows of the run --------------------------------------------

const state = {
  frame: -1, mode: textMode, ended: false, exitStatus: null,
  menuDone: portGiven, messages: [], modes: [], runs: 0, keysPressed: 0,
  picturesMade: 0, refreshes: 0, refreshesWithNewPicture: 0, picturesNotShown: 0,
  lateRefreshes: 0, repeatedRefreshes: 0, sleptMs: 0, capture: null,
  // The timeline, the moment shown, and the seeks made (with how long each
  // took until its first picture was on the screen).
  timeline: null, seconds: 0, shownFrame: -1, paused: false, seeks: [],
  // When the first picture was on the canvas, in ms since the page was asked for.
  firstPictureAt: null,
};
// Hashes of each picture the machine made and of the sound handed over after
// it, by frame number, while a test records them; a seek starts them afresh,
// as the run it starts counts its frames again.
const recorded = { on: false, pictures: new Map(), sound: new Map() };
let intro = null;
let restartResolve = null;
let restartRequested = false;

function message(text) {
  state.messages.push(text);
  messageLine.textContent = text;
}
for (const name of unknown) message(`The page's address: "${name}" is not an option of the page.`);

// --- sound and the clock ---------------------------------------------------------

const audio = {
  context: null, node: null, starting: null, clockEpoch: 0, usingAudioClock: false,
  lastAudioTime: 0, lastAudioChangeAt: 0,
};
// The audio clock stands still for longer than this: it is not running.
const audioClockStallMs = 250;

// The show's clock: the audio or the page's clock (below), held still while
// the show is paused and moved on to the next picture at a step. Each source
// keeps its own account: `behind` is how far the show is behind that clock,
// and `atHold` that clock's reading when the hold began. A hold puts the
// show behind each clock by as far as that clock itself moved meanwhile, so
// an audio clock that stood still during a pause (a context the browser
// suspended) plays on from where it was, not as far back as the page's
// clock moved.
const show = {
  paused: false, hiddenPause: false, behind: { page: 0, audio: 0 }, atHold: { page: 0, audio: null },
};

function held(reading, source) {
  return (show.paused ? show.atHold[source] : reading) - show.behind[source];
}

// The page's clock on the show's time line (for the pictures' times).
function showNow(now = performance.now()) {
  return held(now, 'page');
}

// Both clocks' readings; the audio clock's is null before there is a context.
function readClocks(now = performance.now()) {
  return { page: now, audio: audio.context ? audioMs(now) : null };
}

// The show stood still from the readings `from` until now.
function fallBehind(from) {
  const to = readClocks();
  const pageMoved = to.page - from.page;
  show.behind.page += pageMoved;
  // A context made meanwhile: its clock is taken to have run as the page's.
  show.behind.audio += from.audio !== null && to.audio !== null ? to.audio - from.audio : pageMoved;
}

// The audio clock in ms, between its steps by the page's clock: the context
// moves on in blocks of samples, the show wants every millisecond. Without a
// stamp, or with one older than `audioStampAgeMs` (a context that stopped,
// suspended by the browser, keeps its last one), the context's own time:
// it stands while the context does, rather than running on by the page's
// clock and jumping back when the context plays again.
const audioStampAgeMs = 100;

function audioMs(now) {
  const stamp = audio.context.getOutputTimestamp();
  const age = now - stamp.performanceTime;
  if (!stamp.contextTime || age > audioStampAgeMs) return audio.context.currentTime * 1000;
  return stamp.contextTime * 1000 + age;
}

function clockMs() {
  const now = performance.now();
  if (audio.usingAudioClock) {
    const t = audioMs(now);
    if (audio.context.currentTime !== audio.lastAudioTime) {
      audio.lastAudioTime = audio.context.currentTime;
      audio.lastAudioChangeAt = now;
    }
    if (now - audio.lastAudioChangeAt < audioClockStallMs) return held(t, 'audio');
    audio.usingAudioClock = false;
    ++audio.clockEpoch;
  } else if (audio.node && audio.context.state === 'running' &&
             audio.context.currentTime !== audio.lastAudioTime) {
    // Running, and moving again if it had stood still.
    audio.usingAudioClock = true;
    audio.lastAudioTime = audio.context.currentTime;
    audio.lastAudioChangeAt = now;
    ++audio.clockEpoch;
    // Taking over during a pause: its reading when the pause began.
    if (show.paused) show.atHold.audio = audioMs(now) - (now - show.atHold.page);
    return held(audioMs(now), 'audio');
  }
  return held(now, 'page');
}

// Needs a user's gesture (see press.js); later gestures find it started.
function startSound() {
  if (audio.starting) return audio.starting;
  soundHint.hidden = true;
  audio.starting = (async () => {
    try {
      audio.context = new AudioContext({ latencyHint: 'interactive' });
      await audio.context.audioWorklet.addModule('audio_worklet.js');
      audio.node = new AudioWorkletNode(audio.context, 'card-stream', {
        numberOfInputs: 0, outputChannelCount: [2],
      });
      audio.node.connect(audio.context.destination);
      await audio.context.resume();
    } catch (error) {
      message(`No sound: ${error.message}`);
    }
  })();
  return audio.starting;
}

// FNV-1a over bytes, for the tests' comparisons.
function hash(bytes, h = 0x811c9dc5) {
  for (let i = 0; i < bytes.length; ++i) h = Math.imul(h ^ bytes[i], 0x01000193) >>> 0;
  return h;
}

function queueSound(ptr, frames, rate) {
  if (recorded.on && state.frame >= 0) {
    const bytes = new Uint8Array(intro.HEAPU8.buffer, ptr, frames * 8);
    recorded.sound.set(state.frame, hash(bytes, recorded.sound.get(state.frame)));
  }
  if (!audio.node) return;
  const samples = new Float32Array(intro.HEAPF32.buffer, ptr, frames * 2).slice();
  audio.node.port.postMessage({ type: 'samples', samples, rate }, [samples.buffer]);
}

function audioStats() {
  if (!audio.node) return Promise.resolve(null);
  return new Promise((resolve) => {
    audio.node.port.onmessage = (event) => {
      resolve({ ...event.data, sampleRate: audio.context.sampleRate });
    };
    audio.node.port.postMessage({ type: 'stats' });
  });
}

// --- yielding to the browser -----------------------------------------------------

const yieldChannel = new MessageChannel();
const yieldWaiters = [];
yieldChannel.port1.onmessage = () => yieldWaiters.shift()?.();

// The machine's sleep ends early when the show is played, paused, stepped
// or sought meanwhile; held, it lasts until then.
let wakeMachine = null;

function sleep(ms) {
  const started = performance.now();
  return new Promise((wake) => {
    let timer = null;
    const resolve = () => {
      if (wakeMachine !== resolve) return;
      wakeMachine = null;
      clearTimeout(timer);
      state.sleptMs += performance.now() - started;
      wake();
    };
    wakeMachine = resolve;
    if (show.paused) return;
    if (ms > 0) {
      timer = setTimeout(resolve, ms);
    } else {
      // Not a timer: nested timers are held back to 4 ms.
      yieldWaiters.push(resolve);
      yieldChannel.port2.postMessage(0);
    }
  });
}

// --- pictures -----------------------------------------------------------------------
//
// The machine runs a little ahead of the clock (see web_host.cpp) and each
// picture waits here until it is due; every display refresh shows the
// newest picture due by then. So the jitter of the machine's wake-ups never
// leaves a refresh without its picture.

const queue = [];   // {image, frame, dueAt}, oldest first
const spare = [];   // ImageData to reuse
const maxQueued = 8;
let shown = null;

function showPicture(ptr, width, height, frame, mode, seconds) {
  ++state.picturesMade;
  if (frame === 0) ++state.runs;  // a fresh machine
  state.frame = frame;
  if (mode !== state.modes[state.modes.length - 1]) state.modes.push(mode);
  state.mode = mode;
  if (mode !== textMode) state.menuDone = true;
  document.body.classList.toggle('show', state.menuDone);
  const rgb = intro.HEAPU8;
  if (frame === captureFrame) {
    state.capture = { width, height, rgb: rgb.slice(ptr, ptr + width * height * 3) };
  }
  if (recorded.on) recorded.pictures.set(frame, hash(rgb.subarray(ptr, ptr + width * height * 3)));
  let image = spare.pop();
  if (!image || image.width !== width || image.height !== height) {
    image = new ImageData(width, height);
  }
  const rgba = image.data;
  for (let i = 0, j = ptr, n = width * height * 4; i < n; i += 4, j += 3) {
    rgba[i] = rgb[j];
    rgba[i + 1] = rgb[j + 1];
    rgba[i + 2] = rgb[j + 2];
    rgba[i + 3] = 255;
  }
  if (queue.length >= maxQueued) retire(queue.shift());
  queue.push({ image, frame, seconds, dueAt: null });
}

// The machine's word on when the newest picture is due, in ms from now.
function pictureDueIn(ms) {
  const newest = queue[queue.length - 1];
  if (newest && newest.dueAt === null) newest.dueAt = showNow() + ms;
}

function retire(picture) {
  ++state.picturesNotShown;
  spare.push(picture.image);
}

function draw(picture) {
  const { image } = picture;
  if (screen.width !== image.width || screen.height !== image.height) {
    screen.width = image.width;
    screen.height = image.height;
  }
  context2d.putImageData(image, 0, 0);
  if (shown) spare.push(shown.image);
  shown = picture;
  state.shownFrame = picture.frame;
  state.seconds = picture.seconds;
  state.firstPictureAt ??= performance.now();
  // Held, the address names the frame on the screen.
  if (show.paused) updateAddress();
  const seek = state.seeks[state.seeks.length - 1];
  if (seek && seek.latencyMs === null && picture.frame >= seek.frame) {
    seek.latencyMs = performance.now() - seek.askedAt;
    seek.shownAt = performance.now();
  }
  showTime();
}

// A machine frame lasts 1/70.086 s. A refresh that finds no new picture due
// repeats the last one; when that one is more than a frame overdue for its
// successor, the machine is behind and the refresh dropped a frame.
const framePeriodMs = 1000 / 70.086;

function refresh(pageNow) {
  const now = showNow(pageNow);
  let newest = -1;
  for (let i = 0; i < queue.length; ++i) {
    if (queue[i].dueAt !== null && queue[i].dueAt <= now) newest = i;
  }
  if (newest >= 0) {
    const due = queue.splice(0, newest + 1);
    for (let i = 0; i < due.length - 1; ++i) retire(due[i]);
    draw(due[due.length - 1]);
    // After this refresh is painted.
    if (timelineWanted) setTimeout(scanTimeline, 0);
  }
  if (!state.ended && shown) {
    ++state.refreshes;
    if (newest >= 0) ++state.refreshesWithNewPicture;
    else if (!show.paused && now - shown.dueAt > framePeriodMs + 1) ++state.lateRefreshes;
    else ++state.repeatedRefreshes;
  }
  requestAnimationFrame(refresh);
}

// --- the timeline: play, pause, step and seek ----------------------------------------

function wake() {
  wakeMachine?.();
}

function postAudio(message) {
  audio.node?.port.postMessage(message);
}

function pause() {
  if (show.paused) return;
  show.paused = true;
  state.paused = true;
  show.atHold = readClocks();
  postAudio({ type: 'hold' });
  showTime();
  updateAddress();  // and again if a picture due by now is still to come
  wake();
}

function play() {
  if (!show.paused) return;
  fallBehind(show.atHold);
  show.paused = false;
  show.hiddenPause = false;
  state.paused = false;
  postAudio({ type: 'play' });
  showTime();
  wake();
}

// One frame on, while paused: the next picture the machine made is shown,
// and the sound moves on by as much.
function step() {
  if (!show.paused) return;
  const now = showNow();
  const next = queue.find((picture) => picture.dueAt !== null && picture.dueAt > now);
  const ms = next ? next.dueAt - now : framePeriodMs;
  show.behind.page -= ms;
  show.behind.audio -= ms;
  postAudio({ type: 'skip', ms });
  wake();
}

// A fresh machine runs from power-on to `seconds` without presenting; what
// was queued for the screen and the speakers goes.
function seek(seconds) {
  if (!intro || !state.timeline) return;
  seconds = clampSeconds(state.timeline, seconds);
  for (const picture of queue.splice(0)) spare.push(picture.image);
  postAudio({ type: 'drop' });
  recorded.pictures.clear();
  recorded.sound.clear();
  const askedAt = performance.now();
  // The refresh that follows is not late for a picture it never had.
  if (shown) shown.dueAt = Infinity;
  const frame = intro._web_seek(seconds);
  state.seeks.push({ seconds, frame, askedAt, latencyMs: null, shownAt: null });
  if (state.ended) {
    // The machine waits for another run: this one.
    state.ended = false;
    restartResolve?.();
  }
  updateAddress(seconds);
  wake();
}

function seekBy(deltaSeconds) {
  seek(state.seconds + deltaSeconds);
}

// The machine's scan for the timeline takes a moment of the page's thread
// (the show's whole first pass without presenting): it runs once the run's
// first picture is on the screen, with the show's clock and sound held
// meanwhile, so that the show goes on from there as if nothing happened.
let timelineWanted = false;

function scanTimeline() {
  if (!timelineWanted || !moduleSettled) return;
  timelineWanted = false;
  const playing = !show.paused;
  if (playing) postAudio({ type: 'hold' });
  const started = readClocks();
  intro._web_scan_timeline();
  if (playing) {
    fallBehind(started);
    postAudio({ type: 'play' });
  }
}

const bar = new TimelineBar({
  bar: document.getElementById('timeline-bar'),
  playhead: document.getElementById('playhead'),
  time: document.getElementById('time'),
  playButton: document.getElementById('play'),
  onSeek: seek,
  onPlayPause: () => {
    startSound();
    if (show.paused) play();
    else pause();
    screen.focus();
  },
});

// The timeline handed over by the machine's scan.
function timeline(json) {
  const line = JSON.parse(json);
  state.timeline = line;
  bar.setTimeline(line);
  document.body.classList.add('timed');
  showTime();
  if (pendingStart) {
    const start = startSeconds(line, pendingStart);
    pendingStart = null;
    if (start.error) message(start.error);
    else queueMicrotask(() => seek(start.seconds));
  }
}

function showTime() {
  bar.show(state.shownFrame, state.seconds, show.paused);
}

// The address's query that links to `seconds` on the timeline.
function momentSearch(seconds) {
  return shareableSearch(location.search, seconds);
}

// The address as a shareable link to the moment shown, at most once a second
// while the show plays (browsers limit how often it may change).
let addressUpdatedAt = 0;
function updateAddress(seconds = state.seconds) {
  if (!state.timeline) return;
  addressUpdatedAt = performance.now();
  history.replaceState(null, '', momentSearch(seconds));
}

// The link to the moment on the screen (or, sought, the one coming), for
// the Share button; before the timeline is known, the page's address.
function momentLink() {
  if (!state.timeline) return location.href;
  const seek = state.seeks[state.seeks.length - 1];
  const seconds = seek && seek.shownAt === null ? seek.seconds : state.seconds;
  return new URL(momentSearch(seconds), location.href).href;
}
setInterval(() => {
  if (!show.paused && state.timeline && !state.ended && state.seeks.every((s) => s.shownAt)) {
    if (performance.now() - addressUpdatedAt >= 1000) updateAddress();
  }
}, 1000);


// The host's keys, as in the window: the program never sees them.
function hostKey(event) {
  const line = state.timeline;
  if (!line) return false;
  switch (event.code) {
    // After the end nothing plays: no pause, no step (a seek starts a run).
    case 'Pause': case 'F9':
      if (state.ended) return true;
      if (show.paused) play();
      else pause();
      return true;
    case 'F4':
      if (!state.ended) step();
      return true;
    case 'F6':
      seekBy(10);
      return true;
    case 'F7':
      seek(previousSceneStart(line, state.shownFrame).seconds);
      return true;
    case 'F8': {
      const next = nextSceneStart(line, state.shownFrame);
      if (next) seek(next.seconds);
      return true;
    }
    case 'Home':
      if (line.scenes.length) seek(line.scenes[0].seconds);
      return true;
    default:
      return false;
  }
}

// A hidden tab holds the show; shown again, it plays on from there.
document.addEventListener('visibilitychange', () => {
  if (document.hidden && !show.paused) {
    pause();
    show.hiddenPause = true;
  } else if (!document.hidden && show.hiddenPause) {
    play();
  }
});

// --- input -----------------------------------------------------------------------------

function pressKey(key) {
  if (!intro) return;
  ++state.keysPressed;
  intro._web_press_key(key.ascii, key.scan);
}

// The first gesture of a run that went straight into the show only starts
// the sound, and a tap fills the screen as well (a link opened on a phone);
// any other is a key.
function gesture(key, tap = false) {
  const soundWaiting = !audio.starting;
  startSound();
  if (soundWaiting && portGiven && !state.ended) {
    if (tap) enterFullScreen(fullScreenElement(), () => {});
    return;
  }
  if (key) pressKey(key);
}

document.addEventListener('keydown', (event) => {
  if (event.target instanceof HTMLInputElement || event.target instanceof HTMLButtonElement) {
    if (event.key === 'Enter' || event.key === ' ') return;  // the control's own keys
  }
  // The browser's own: full screen, reload, its tools.
  if (['F5', 'F11', 'F12'].includes(event.key) || (event.altKey && event.key === 'Enter')) return;
  if (hostKey(event)) {
    event.preventDefault();
    return;
  }
  const key = pcKey(event);
  if (!key) return;
  event.preventDefault();
  if (key.ascii >= 0x30 && key.ascii <= 0x38) state.menuDone = true;
  gesture(key);
});
// A press of the screen is a key, unless it brings hidden controls up.
screen.addEventListener('pointerdown', (event) => event.preventDefault());
onPress(screen, (event) => {
  if (audio.starting && revealControls()) return;
  gesture(spaceKey, event.pointerType !== 'mouse');
});
onPress(document.getElementById('timeline-bar'), () => startSound());

for (let digit = 1; digit <= 8; ++digit) {
  const button = document.createElement('button');
  button.textContent = `${digit} · 2${digit}0h`;
  button.title = `Sound card at port 2${digit}0h`;
  button.addEventListener('click', () => {
    startSound();
    state.menuDone = true;
    pressKey({ ascii: 0x30 + digit, scan: 0x01 + digit });
    screen.focus();
  });
  portButtons.append(button);
}

// On a desktop the stage alone fills the screen; compact, the whole page,
// so that its controls can come up over the picture.
function fullScreenElement() {
  return document.body.classList.contains('compact') ? document.documentElement : stage;
}

document.getElementById('fullscreen').addEventListener('click', () => {
  toggleFullScreen(fullScreenElement(), (error) => message(`No full screen: ${error.message}`));
});

document.getElementById('share').addEventListener('click', () => shareLink(momentLink(), message));

// --- modules ------------------------------------------------------------------------------

function handModule(bytes, dropped) {
  const ptr = intro._malloc(bytes.length);
  intro.HEAPU8.set(bytes, ptr);
  const playable = intro._web_set_module(ptr, bytes.length, dropped ? 1 : 0);
  intro._free(ptr);
  return playable;
}

async function dropModule(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  message('');
  restartRequested = true;
  if (handModule(bytes, true)) message(`Playing ${file.name}.`);
  state.ended = false;
  if (restartResolve) restartResolve();
}

document.getElementById('module-file').addEventListener('change', (event) => {
  const file = event.target.files[0];
  if (file) dropModule(file);
  event.target.value = '';
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  const file = event.dataTransfer.files[0];
  if (file) dropModule(file);
});

document.getElementById('again').addEventListener('click', () => {
  startSound();
  restartRequested = true;
  state.ended = false;
  intro._web_restart();
  if (restartResolve) restartResolve();
  screen.focus();
});

// --- the run ---------------------------------------------------------------------------------

function runEnded(exitStatus, text) {
  if (restartRequested) {
    restartRequested = false;  // a new run follows at once
    return;
  }
  state.ended = true;
  state.exitStatus = exitStatus;
  // The machine gave up on the program (a usage fault says so itself).
  if (text && state.picturesMade > 0) message(`The run stopped: ${text}.`);
  // A fault in the address ends before anything ran; another run would too.
  if (state.picturesMade > 0) document.body.classList.add('ended');
}

function waitForRestart() {
  return new Promise((resolve) => {
    restartResolve = () => {
      restartResolve = null;
      restartRequested = false;
      document.body.classList.remove('ended');
      resolve();
    };
  });
}

const page = {
  showPicture, clockMs, clockEpoch: () => audio.clockEpoch, sleep, runEnded, message,
  waitForRestart, queueSound, pictureDueIn, paused: () => show.paused, timeline,
  timelineWanted: () => { timelineWanted = true; },
};

// The shipped module: the program waits for it only when it opens it,
// after the menu, and the timeline's scan waits for it too. Past the menu
// at once, the program needs it as soon as it starts: it is fetched beside
// the WebAssembly then; else after that, while the menu shows, so that on a
// slow link the two do not share it.
let moduleSettled = false;
const fetchModule = () => fetch('quibbart.mod').then((r) => (r.ok ? r.arrayBuffer() : null),
                                                    () => null);
const earlyModule = portGiven && location.protocol !== 'file:' ? fetchModule() : null;

async function loadShippedModule() {
  const bytes = await (earlyModule ?? fetchModule());
  if (bytes) {
    handModule(new Uint8Array(bytes), false);
  } else {
    intro._web_no_module();
    message('The shipped quibbart.mod is missing; the show runs silent.');
  }
  moduleSettled = true;
  wake();
  if (timelineWanted) setTimeout(scanTimeline, 0);
}

async function start() {
  // Opened as a file: index.html has said what to do; nothing here loads.
  if (location.protocol === 'file:') return;
  intro = await createIntro({
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  });
  const shipped = loadShippedModule();
  shipped.then(registerWorker);
  // Past the menu, the program's first steps are the module's: its first
  // picture comes no sooner for starting it before the module is here.
  if (portGiven) {
    await shipped;
    soundHint.hidden = false;
  }
  layout();
  requestAnimationFrame(refresh);
  screen.focus();
  intro.callMain(args);
}

// For tests and the benchmark: what the page knows, and the sound's figures.
window.introPage = {
  state, audioStats, startSound, seek, pause, play, step,
  // Starts (or stops) keeping the hashes of pictures and sound; returns them.
  record(on) {
    recorded.on = on;
    if (on) {
      recorded.pictures.clear();
      recorded.sound.clear();
    }
  },
  hashes: () => ({ pictures: Object.fromEntries(recorded.pictures),
                   sound: Object.fromEntries(recorded.sound) }),
  pacerStalls: () => intro._web_pacer_stalls(),
  clocks: () => ({ audioMs: audio.context ? audio.context.currentTime * 1000 : null,
                   pageMs: performance.now(), showMs: showNow() }),
};

start();
