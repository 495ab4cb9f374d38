// The page's audio worklet, driven quantum by quantum outside a browser: it
// starts, holds, steps and drops its stream with short fades (no sample
// jumps), and a hold loses nothing of the stream.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const rate = 48000;  // the context's
globalThis.sampleRate = rate;
globalThis.AudioWorkletProcessor = class {
  constructor() {
    this.port = { onmessage: null, sent: [], postMessage(message) { this.sent.push(message); } };
  }
};
let CardStream = null;
globalThis.registerProcessor = (name, processor) => { CardStream = processor; };
await import('../../host/web/page/audio_worklet.js');

const quantum = 128;

// A worklet fed `ms` of a card stream at the context's own rate whose left
// channel counts up (frame k is k / 1e6) and whose right is a steady 0.5.
function fed(ms, first = 0) {
  const stream = new CardStream();
  feed(stream, ms, first);
  return stream;
}
function feed(stream, ms, first = 0) {
  const frames = Math.round((ms / 1000) * rate);
  const samples = new Float32Array(frames * 2);
  for (let k = 0; k < frames; ++k) {
    samples[2 * k] = (first + k) / 1e6;
    samples[2 * k + 1] = 0.5;
  }
  send(stream, { type: 'samples', samples, rate });
}
const send = (stream, message) => stream.port.onmessage({ data: message });
function play(stream, quanta) {
  const left = [], right = [];
  for (let q = 0; q < quanta; ++q) {
    const out = [new Float32Array(quantum), new Float32Array(quantum)];
    stream.process([], [out]);
    left.push(...out[0]);
    right.push(...out[1]);
  }
  return { left, right };
}
const stats = (stream) => {
  send(stream, { type: 'stats' });
  return stream.port.sent.at(-1);
};
// The largest step between neighbouring samples: a click is a big one (a
// cut of the steady 0.5 jumps by 0.5; the fades keep every step within 1 %
// of full scale, the interpolation's first frames included).
const largestStep = (samples) =>
  samples.reduce((most, v, i) => (i ? Math.max(most, Math.abs(v - samples[i - 1])) : most), 0);
const noClick = 0.01;
const fadeSamples = 0.005 * rate;

test('the sound starts with a fade and plays the stream as it came', () => {
  const stream = fed(200);
  const { left, right } = play(stream, 20);
  assert.ok(largestStep(right) <= noClick, `step ${largestStep(right)}`);
  assert.ok(right.slice(fadeSamples + 2).every((v) => Math.abs(v - 0.5) < 1e-6));
  // At the same rate each output frame is the next card frame: none lost
  // or repeated.
  for (let i = fadeSamples + 4; i < left.length; ++i) {
    assert.ok(Math.abs(left[i] - left[i - 1] - 1e-6) < 1e-9, `frame ${i}`);
  }
});

test('a hold fades out, stands still, and plays on from where it began', () => {
  const reference = play(fed(400), 20).left;  // played straight through
  const stream = fed(400);
  play(stream, 10);
  const before = stats(stream).taken;
  send(stream, { type: 'hold' });
  const held = play(stream, 30);
  assert.ok(largestStep(held.right) <= noClick, 'fade out');
  assert.ok(held.right.slice(fadeSamples + 1).every((v) => v === 0), 'silent once faded');
  assert.equal(stats(stream).taken, before, 'the fade-out takes nothing from the stream');
  send(stream, { type: 'play' });
  const after = play(stream, 10);
  assert.ok(largestStep(after.right) <= noClick, 'fade in');
  // Past the fade-in, the stream as if no hold had been.
  for (let i = fadeSamples + 1; i < after.left.length; ++i) {
    assert.ok(Math.abs(after.left[i] - reference[10 * quantum + i]) < 1e-9, `frame ${i}`);
  }
});

test('a skip while held moves the stream on by its time, in card frames', () => {
  const stream = fed(400);
  play(stream, 10);
  send(stream, { type: 'hold' });
  play(stream, 5);
  const before = stats(stream).taken;
  for (const ms of [7.5, 14.268, 14.268]) send(stream, { type: 'skip', ms });
  const moved = stats(stream).taken - before;
  assert.ok(Math.abs(moved - ((7.5 + 2 * 14.268) / 1000) * rate) < 1e-6, String(moved));
});

test('a drop fades the old stream out and starts the new one with a fade, not an underrun', () => {
  const stream = fed(300);
  play(stream, 10);
  send(stream, { type: 'drop' });
  feed(stream, 200, 500000);  // the new stream, while the old one fades out
  const { left, right } = play(stream, 60);
  assert.ok(largestStep(right) <= noClick, `step ${largestStep(right)}`);
  assert.equal(stats(stream).underruns, 0);
  // What plays at the end is the new stream.
  assert.ok(left.at(-1) > 0.5, String(left.at(-1)));
});
