// Plays the sound card's stream: stereo chunks at the card's rate (which
// changes when the program sets how many voices play) arrive from the page
// and leave at the context's rate, converted by cubic (Catmull-Rom)
// interpolation between the card's frames. Playback starts
// once `prebufferMs` of sound is queued; a quantum that finds the queue
// empty after that is an underrun, played as silence.
//
// The page holds and resumes the stream where it stands (pause), moves it on
// by a stretch of time without playing it (a step while held), and drops it
// for a new one (a seek). Every start and stop of the sound is a short fade,
// so none of them clicks; a hold fades out on the sound that follows and
// then goes back to where it was, so that nothing is lost.

const prebufferMs = 60;
const fadeMs = 5;

class CardStream extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];      // {samples: Float32Array of L R, rate in Hz}
    this.offset = 0;       // frame index into chunks[0]
    this.queuedMs = 0;     // sound queued, counting from offset
    this.rate = 0;         // the rate of the frame last taken
    this.position = 0;     // fraction between history[1] and history[2]
    this.history = new Float32Array(8);  // four frames, L R
    this.playing = false;
    this.held = false;     // paused by the page
    this.gain = 0;         // of the fade under way
    this.gainStep = 0;     // per output frame; 0 when no fade runs
    this.afterFade = null; // what to do once a fade-out is done
    this.mark = null;      // where a hold goes back to after its fade-out
    this.dropping = false; // fading out a stream that a new one replaces
    this.pending = [];     // the new stream's chunks meanwhile
    this.underruns = 0;
    this.framesOut = 0;
    this.taken = 0;        // card frames taken from the queue, in all
    this.peak = 0;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.type === 'samples') {
      if (this.dropping) {
        // The new stream, while the old one fades out.
        this.pending.push({ samples: message.samples, rate: message.rate });
        return;
      }
      this.chunks.push({ samples: message.samples, rate: message.rate });
      this.mark?.arrived.push(this.chunks[this.chunks.length - 1]);
      this.queuedMs += (message.samples.length / 2) * 1000 / message.rate;
      if (!this.rate) this.rate = message.rate;
    } else if (message.type === 'stats') {
      this.port.postMessage({
        type: 'stats', underruns: this.underruns, framesOut: this.framesOut, peak: this.peak,
        queuedMs: this.queuedMs, taken: this.taken + this.position, held: this.held,
      });
    } else if (message.type === 'hold') {
      this.hold();
    } else if (message.type === 'play') {
      this.held = false;
      this.mark = null;  // a hold still fading out plays on from where the fade is
      if (this.playing) this.fade(1);
    } else if (message.type === 'skip') {
      this.skip(message.ms);
    } else if (message.type === 'drop') {
      this.drop();
    }
  }

  // Fades out on what follows, then stands where the hold began.
  hold() {
    if (this.held) return;
    this.held = true;
    if (!this.playing || this.gain === 0) return;
    this.mark = {
      chunks: this.chunks.slice(), offset: this.offset, queuedMs: this.queuedMs, rate: this.rate,
      position: this.position, history: this.history.slice(), taken: this.taken, arrived: [],
    };
    this.fade(0, () => {
      const mark = this.mark;
      this.mark = null;
      this.chunks = mark.chunks.concat(mark.arrived);
      this.offset = mark.offset;
      this.rate = mark.rate;
      this.position = mark.position;
      this.history = mark.history;
      this.taken = mark.taken;
      // What arrived meanwhile counts once, from the hold's own queue.
      this.queuedMs = mark.queuedMs + mark.arrived.reduce(
        (sum, chunk) => sum + (chunk.samples.length / 2) * 1000 / chunk.rate, 0);
    });
  }

  // Moves on by `ms` of the card's sound without playing it.
  skip(ms) {
    let left = ms / 1000;
    while (left > 0) {
      if (this.position >= 1) {
        if (!this.advance()) return;
        this.position -= 1;
      }
      const step = Math.min(left * this.rate, 1 - this.position);
      this.position += step;
      left -= step / this.rate;
      if (step <= 0) break;
    }
  }

  // Drops the stream (a new one follows), after a fade-out of what plays.
  drop() {
    const clear = () => {
      this.chunks = this.pending;
      this.pending = [];
      this.offset = 0;
      this.queuedMs = this.chunks.reduce(
        (sum, chunk) => sum + (chunk.samples.length / 2) * 1000 / chunk.rate, 0);
      this.playing = false;
      this.history.fill(0);
      this.position = 0;
    };
    this.mark = null;
    if (this.playing && this.gain > 0 && !this.held) {
      // The fade-out plays the old sound; what comes after it is dropped,
      // and so is what arrives meanwhile.
      this.dropping = true;
      this.fade(0, () => clear());
    } else {
      clear();
    }
  }

  fade(target, then = null) {
    const frames = Math.max(1, Math.round((fadeMs / 1000) * sampleRate));
    this.gainStep = (target - this.gain) / frames;
    this.fadeTarget = target;
    this.afterFade = then;
    if (this.gainStep === 0) this.finishFade();
  }

  finishFade() {
    this.gain = this.fadeTarget;
    this.gainStep = 0;
    const then = this.afterFade;
    this.afterFade = null;
    then?.();
    this.dropping = false;
  }

  // Moves the next card frame into the history; false when none is queued.
  advance() {
    while (this.chunks.length && this.offset * 2 >= this.chunks[0].samples.length) {
      this.chunks.shift();
      this.offset = 0;
    }
    if (!this.chunks.length) return false;
    const { samples: chunk, rate } = this.chunks[0];
    this.rate = rate;
    const h = this.history;
    h.copyWithin(0, 2);
    h[6] = chunk[this.offset * 2];
    h[7] = chunk[this.offset * 2 + 1];
    ++this.offset;
    ++this.taken;
    this.queuedMs = Math.max(0, this.queuedMs - 1000 / rate);
    return true;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out[1] ?? out[0];
    const frames = left.length;
    const fading = this.gainStep !== 0;
    if (!this.playing && !this.held && !this.dropping && this.queuedMs >= prebufferMs) {
      this.playing = true;
      this.gain = 0;
      this.fade(1);
    }
    if (!this.playing || (this.held && !fading)) {
      left.fill(0);
      right.fill(0);
      return true;
    }
    const h = this.history;
    for (let i = 0; i < frames; ++i) {
      if (this.gainStep !== 0) {
        this.gain += this.gainStep;
        if ((this.gainStep > 0) === (this.gain >= this.fadeTarget)) {
          this.finishFade();
          if (this.held || !this.playing) {
            // Faded out: silence from here.
            left.fill(0, i);
            right.fill(0, i);
            this.framesOut += i;
            return true;
          }
        }
      }
      while (this.position >= 1) {
        if (!this.advance()) {
          // Out of sound: the rest of the quantum is silent.
          ++this.underruns;
          this.playing = false;
          left.fill(0, i);
          right.fill(0, i);
          this.framesOut += i;
          return true;
        }
        this.position -= 1;
      }
      const t = this.position;
      for (let c = 0; c < 2; ++c) {
        const p0 = h[c], p1 = h[2 + c], p2 = h[4 + c], p3 = h[6 + c];
        const v = this.gain * (p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 +
                                                             t * (3 * (p1 - p2) + p3 - p0))));
        (c === 0 ? left : right)[i] = v;
        const a = Math.abs(v);
        if (a > this.peak) this.peak = a;
      }
      this.position += this.rate / sampleRate;
    }
    this.framesOut += frames;
    return true;
  }
}

registerProcessor('card-stream', CardStream);
