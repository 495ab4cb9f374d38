/*
 * Renders a sample recipe in fixed-point arithmetic and returns signed bytes. The recipe's steps
 * share one running mix: a layer is rendered on its own and added, a mix step adds an already
 * finished sample, and a master filter rewrites what has gathered so far, so step order changes
 * the sound. The loop mode is turned into a freeze position and a circular flag, which steer the
 * envelopes, glides and filters. Fading, peak measurement and scaling come last, because each
 * depends on the complete mix.
 */
#include "synth.h"

#include <algorithm>
#include <limits>
#include <string>

#include "fixed_math.h"
#include "notes.h"

namespace compose {
namespace {

constexpr int64_t kTwoOverPiQ30 = 683565276;     // 2/pi
constexpr int64_t kFourOverPiQ30 = 1367130551;   // 4/pi
constexpr int64_t kEightOverPi2Q30 = 870341295;  // 8/pi^2
constexpr int kMaxHarmonics = 64;
constexpr int64_t kDefaultFade = 16;  // samples: a one-shot never stops on a step

// A biquad (the usual low-, high- and band-pass forms), coefficients in Q30.
class Biquad {
 public:
  // Rejects cutoffs from 98% of half the rate upwards: at 8000 Hz, 3920 Hz already throws. Both
  // f.q_milli and the rate are divisors here, so neither may be zero.
  Biquad(const Filter& f, int64_t rate_hz, int line) {
    if (f.cutoff_milli_hz * 2 >= rate_hz * 1000 * 98 / 100) {
      throw ScoreError(line, "filter frequency " + std::to_string(f.cutoff_milli_hz / 1000) +
                                 " Hz is not below half the sample's rate (" +
                                 std::to_string(rate_hz / 2) + " Hz)");
    }
    const int64_t w0 = 2 * kPiQ30 * f.cutoff_milli_hz / (rate_hz * 1000);
    const int64_t cs = cos_q30(w0);
    const int64_t sn = sin_q30(w0);
    const int64_t alpha = sn * 1000 / (2 * f.q_milli);
    int64_t b0 = 0, b1 = 0, b2 = 0;
    switch (f.kind) {
      case FilterKind::lowpass:
        b0 = (kQ30 - cs) / 2;
        b1 = kQ30 - cs;
        b2 = b0;
        break;
      case FilterKind::highpass:
        b0 = (kQ30 + cs) / 2;
        b1 = -(kQ30 + cs);
        b2 = b0;
        break;
      case FilterKind::bandpass:
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
        break;
    }
    // Dividing every coefficient by a0 makes the leading feedback coefficient 1, so step() needs
    // no division.
    const int64_t a0 = kQ30 + alpha;
    b0_ = div_round(b0 * kQ30, a0);
    b1_ = div_round(b1 * kQ30, a0);
    b2_ = div_round(b2 * kQ30, a0);
    a1_ = div_round(-2 * cs * kQ30, a0);
    a2_ = div_round((kQ30 - alpha) * kQ30, a0);
  }

  // Call once per sample, in order: the result depends on the two previous inputs and outputs. The
  // products are summed in Q30 and rounded once, which loses less than rounding each term. The
  // older values must be moved before the newer ones overwrite them.
  int64_t step(int64_t x) {
    const int64_t y = shift_round(b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_, 30);
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  int64_t b0_, b1_, b2_, a1_, a2_;
  int64_t x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Filters `signal` in place. A sample that loops over its whole length is
// filtered as the endless repetition it will be heard as: one pass warms the
// filter up, the second is kept.
void apply_filter(std::vector<int64_t>& signal, const Filter& f, int64_t rate, int line,
                  bool circular) {
  // Each call starts with a zeroed history, so without the warm-up pass the signal is filtered as
  // if silence came before it.
  Biquad biquad(f, rate, line);
  if (circular) {
    for (int64_t v : signal) biquad.step(v);
  }
  for (int64_t& v : signal) v = biquad.step(v);
}

// `to + (from - to) * 2^(-t / half)`: a glide that closes half the distance
// every `half` samples.
int64_t glide(int64_t from, int64_t to, int64_t t, int64_t half) {
  // A half-life of zero or less means no glide, and the value stays at `from`. Going from 1000 to
  // 200, t equal to `half` gives 200 + 800 / 2 = 600.
  if (from == to || half <= 0) return from;
  const int64_t e = exp2_neg_q30((t << 16) / half);
  return to + (((from - to) * e) >> 30);
}

// Renders one layer into its own buffer. Noise state and the phase accumulator advance with each
// sample, so an object is good for one render() call, and the layer it refers to must outlive it.
class LayerRenderer {
 public:
  LayerRenderer(const Layer& layer, int64_t rate, int64_t length, int64_t freeze, int index)
      : layer_(layer), rate_(rate), length_(length), freeze_(freeze) {
    start_ = layer.start.samples(rate);
    attack_ = layer.attack.samples(rate);
    hold_ = layer.hold.samples(rate);
    // Zero is reserved for "no decay" in envelope(), so a decay too short to last one sample is
    // raised to 1.
    decay_half_ = layer.has_decay ? std::max<int64_t>(1, layer.decay.samples(rate)) : 0;
    glide_half_ = layer.glide_half.samples(rate);
    harmonics_half_ = layer.harmonics_half.samples(rate);
    // Without a seed, the step's position supplies one, so unseeded noise layers in the same
    // recipe differ from each other yet repeat from run to run.
    noise_ = layer.seed != 0 ? layer.seed : 0x9E3779B9u * static_cast<uint32_t>(index + 1);
    // 100000 is a full turn: 25000 gives 2^30, a quarter turn, and 100000 wraps to 0.
    phase_offset_ = static_cast<uint32_t>((layer.phase_milli_percent << 32) / 100000);
    check_pitch();
  }

  std::vector<int64_t> render() {
    std::vector<int64_t> out(length_, 0);
    for (int64_t n = start_; n < length_; ++n) out[n] = oscillator(n);
    for (const Filter& f : layer_.filters) {
      // Circular filtering needs a layer that fills the whole loop; one that starts later has
      // leading silence, which is filtered in a single pass.
      apply_filter(out, f, rate_, layer_.line, freeze_ == 0 && start_ == 0);
    }
    const int64_t level_q16 = layer_.level_milli_percent * 65536 / 100000;
    // The envelope comes after the filters, so they work on the tone at full strength. From
    // `freeze_` on, t stands still, which keeps the level constant inside the loop. A layer
    // starting after `freeze_` has a negative t throughout and stays silent.
    for (int64_t n = 0; n < length_; ++n) {
      const int64_t t = std::min(n, freeze_) - start_;
      out[n] = (((out[n] * envelope(t)) >> 30) * level_q16) >> 16;
    }
    return out;
  }

 private:
  void check_pitch() const {
    if (layer_.pitch == Layer::Pitch::hz) {
      // A glide stays between its two ends, so checking the higher one covers every frequency on
      // the way.
      const int64_t top = std::max(layer_.hz_from_milli, layer_.hz_to_milli);
      if (top * 2 >= rate_ * 1000) {
        throw ScoreError(layer_.line, "a tone of " + std::to_string(top / 1000) +
                                          " Hz is not below half the sample's rate (" +
                                          std::to_string(rate_ / 2) + " Hz)");
      }
    }
  }

  // Envelope in Q30 at `t` samples after the layer's start.
  int64_t envelope(int64_t t) const {
    if (t < 0) return 0;
    // An attack of zero never reaches this division, because t is at least 0 here.
    if (t < attack_) return t * kQ30 / attack_;
    t -= attack_;
    if (t < hold_ || decay_half_ == 0) return kQ30;
    t -= hold_;
    // The decay halves the distance to the sustain level, not to zero: with sustain at 50%, one
    // half-life after the hold the envelope is at 75%.
    const int64_t sustain = layer_.sustain_milli_percent * kQ30 / 100000;
    return sustain + (((kQ30 - sustain) * exp2_neg_q30((t << 16) / decay_half_)) >> 30);
  }

  // Phase (2^32 a turn) at sample n, and the tone's frequency as a fraction of
  // the rate (Q32, for the harmonic limit).
  uint32_t phase_at(int64_t n, int64_t& freq_q32) {
    const int64_t since_start = n - start_;
    switch (layer_.pitch) {
      case Layer::Pitch::cycle:
        freq_q32 = (int64_t{1} << 32) / layer_.cycle;
        // The remainder is taken before scaling, so every cycle is identical: with a cycle of 64,
        // sample 80 is at 16 / 64, a quarter turn.
        return phase_offset_ +
               static_cast<uint32_t>(((since_start % layer_.cycle) << 32) / layer_.cycle);
      case Layer::Pitch::periods: {
        freq_q32 = (layer_.periods << 32) / layer_.span;
        // `span` samples hold `periods` turns. Working from the position instead of adding up a
        // rounded step keeps the phase free of drift: with 3 periods in 100 samples, sample 50
        // gives 150 % 100 = 50, half a turn.
        const int64_t turns = (since_start * layer_.periods) % layer_.span;
        return phase_offset_ + static_cast<uint32_t>((turns << 32) / layer_.span);
      }
      case Layer::Pitch::hz: {
        const int64_t t = std::min(n, freeze_) - start_;
        const int64_t hz = glide(layer_.hz_from_milli, layer_.hz_to_milli, t, glide_half_);
        freq_q32 = (hz << 32) / (rate_ * 1000);
        // A changing frequency has to be summed, so this case must run exactly once per sample, in
        // order. The phase is read before the step is added, so the first sample sits at the
        // offset.
        const uint32_t phase = phase_offset_ + accumulator_;
        accumulator_ += static_cast<uint32_t>(freq_q32);
        return phase;
      }
      case Layer::Pitch::none:
        break;
    }
    freq_q32 = 0;
    return 0;
  }

  int64_t oscillator(int64_t n) {
    if (layer_.shape == Shape::noise) {
      noise_ = noise_ * 1664525u + 1013904223u;
      // The upper 16 bits, shifted down to the range -32768 to 32767.
      return static_cast<int64_t>(noise_ >> 16) - 32768;
    }
    int64_t freq_q32 = 0;
    const uint32_t phase = phase_at(n, freq_q32);
    // A starting harmonic count of zero selects the plain waveform, with no band limiting.
    if (layer_.harmonics_from_milli == 0) return plain(phase);
    const int64_t t = std::min(n, freeze_) - start_;
    const int64_t count_milli =
        glide(layer_.harmonics_from_milli, layer_.harmonics_to_milli, t, harmonics_half_);
    return band_limited(phase, freq_q32, count_milli);
  }

  int64_t plain(uint32_t phase) const {
    switch (layer_.shape) {
      case Shape::sine:
        return sine_of_phase(phase);
      case Shape::saw:
        return (static_cast<int64_t>(phase) - (int64_t{1} << 31)) >> 16;
      case Shape::square:
        return phase < (uint32_t{1} << 31) ? 32767 : -32767;
      case Shape::triangle: {
        // Starts at 0 and rises: q = 16384 gives 32768, 32768 gives 0 and 49152 gives -32768.
        const int64_t q = phase >> 16;
        if (q < 16384) return 2 * q;
        if (q < 49152) return 65536 - 2 * q;
        return 2 * q - 131072;
      }
      case Shape::pulse: {
        const int64_t duty = layer_.duty_milli_percent;
        const auto threshold = static_cast<uint32_t>((duty << 32) / 100000);
        // The two levels balance so that the pulse averages zero: a 25% duty gives 49152 for a
        // quarter of the turn and -16384 for the rest.
        return phase < threshold ? (100000 - duty) * 65536 / 100000 : -duty * 65536 / 100000;
      }
      case Shape::noise:
        break;
    }
    return 0;
  }

  // The waveform as a sum of its harmonics, each weighted by a smooth
  // fourth-order roll-off around `count` and none at or above half the rate.
  int64_t band_limited(uint32_t phase, int64_t freq_q32, int64_t count_milli) {
    int64_t sum = 0;
    // The lower bound of 1 keeps the ratio below from dividing by zero.
    const int64_t count_q16 = std::max<int64_t>(count_milli * 65536 / 1000, 1);
    for (int k = 1; k <= kMaxHarmonics; ++k) {
      // With a 64-sample cycle freq_q32 is 2^26, so k = 32 lands on half the rate and 31 is the
      // last harmonic summed.
      if (freq_q32 * k * 2 >= (int64_t{1} << 32)) break;
      const int64_t ratio = (int64_t{k} << 32) / count_q16;  // k / count, Q16
      const int64_t r2 = (ratio * ratio) >> 16;
      const int64_t r4 = (r2 * r2) >> 16;
      if (r4 > (int64_t{1} << 40)) break;  // beyond 30 times the count: nothing left
      // The weight is 1 / (1 + (k / count)^4): with a count of 8, harmonic 8 gets one half and
      // harmonic 16 gets 1/17.
      const int64_t weight = (kQ30 << 16) / (65536 + r4);
      int64_t amp = 0;  // Q30
      // Unsigned wrap-around drops whole turns, leaving the harmonic's own phase.
      uint32_t basis_phase = static_cast<uint32_t>(phase * static_cast<uint32_t>(k));
      switch (layer_.shape) {
        case Shape::saw:
          amp = kTwoOverPiQ30 / k;
          break;
        case Shape::square:
          amp = k % 2 ? kFourOverPiQ30 / k : 0;
          break;
        case Shape::triangle:
          amp = k % 2 ? kEightOverPi2Q30 / (k * k) : 0;
          if (k % 4 == 3) amp = -amp;
          break;
        case Shape::pulse: {
          const int64_t duty = layer_.duty_milli_percent;
          amp = ((kFourOverPiQ30 / k) * sin_q30(kPiQ30 * k * duty / 100000)) >> 30;
          // cos(k (phase - duty / 2)) as a sine a quarter turn on
          const auto half_duty = static_cast<uint32_t>((duty << 31) / 100000);
          basis_phase = static_cast<uint32_t>((phase - half_duty) * static_cast<uint32_t>(k)) +
                        (uint32_t{1} << 30);
          break;
        }
        case Shape::sine:
        case Shape::noise:
          break;
      }
      if (amp == 0) continue;
      sum += (((amp * weight) >> 30) * sine_of_phase(basis_phase)) >> 30;
    }
    return sum;
  }

  const Layer& layer_;
  int64_t rate_, length_, freeze_;
  int64_t start_ = 0, attack_ = 0, hold_ = 0, decay_half_ = 0, glide_half_ = 0, harmonics_half_ = 0;
  uint32_t noise_ = 1;
  uint32_t accumulator_ = 0;
  uint32_t phase_offset_ = 0;
};

}  // namespace

int64_t recipe_length(const SampleRecipe& recipe) {
  const int64_t samples = recipe.length.samples(rate_of_note(recipe.base_note));
  // An odd count gains one sample: 101 becomes 102.
  return samples + (samples & 1);
}

std::vector<int8_t> synthesize(const SampleRecipe& recipe, const FinishedSamples& finished) {
  const int64_t rate = rate_of_note(recipe.base_note);
  const int64_t length = recipe_length(recipe);
  const std::string which = "sample " + std::to_string(recipe.number);
  if (length < 4 || length > kMaxSampleBytes) {
    throw ScoreError(recipe.line, which + " is " + std::to_string(length) +
                                      " bytes long; a sample has 4 to 65534");
  }
  // `freeze` is the sample from which envelopes and glides stand still: never for a one-shot, the
  // loop start for a range, and 0 when everything loops.
  int64_t freeze = std::numeric_limits<int64_t>::max();
  if (recipe.loop == SampleRecipe::Loop::all) freeze = 0;
  if (recipe.loop == SampleRecipe::Loop::range) {
    if (recipe.loop_start + recipe.loop_length > length) {
      throw ScoreError(recipe.line, which + "'s loop ends at byte " +
                                        std::to_string(recipe.loop_start + recipe.loop_length) +
                                        ", past its length of " + std::to_string(length));
    }
    freeze = recipe.loop_start;
  }
  const bool circular = recipe.loop == SampleRecipe::Loop::all;

  std::vector<int64_t> mix(length, 0);
  int index = 0;
  for (const RecipeStep& step : recipe.steps) {
    if (const auto* layer = std::get_if<Layer>(&step)) {
      const auto part = LayerRenderer(*layer, rate, length, freeze, index).render();
      for (int64_t n = 0; n < length; ++n) mix[n] += part[n];
    } else if (const auto* m = std::get_if<MixStep>(&step)) {
      if (m->sample >= recipe.number || !finished[m->sample - 1]) {
        throw ScoreError(m->line, "mix takes a sample defined with a lower number than " +
                                      std::to_string(recipe.number));
      }
      const FinishedSample& source = *finished[m->sample - 1];
      // Bytes are added one for one without resampling, so both samples must share a rate.
      if (source.base_note != recipe.base_note) {
        throw ScoreError(m->line, "mix takes a sample with the same base note");
      }
      const int64_t at = m->at.samples(rate);
      const int64_t level_q16 = m->level_milli_percent * 65536 / 100000;
      // Stops at whichever ends first, so a source reaching past the end is cut off. The factor
      // 256 lifts bytes to the 16-bit scale of the layers.
      for (size_t i = 0; i < source.data.size() && at + static_cast<int64_t>(i) < length; ++i) {
        mix[at + i] += (int64_t{source.data[i]} * 256 * level_q16) >> 16;
      }
    } else {
      const auto& f = std::get<MasterFilter>(step);
      apply_filter(mix, f.filter, rate, f.line, circular);
    }
    // Counts every kind of step, so inserting one ahead of an unseeded noise layer changes that
    // layer's noise.
    ++index;
  }

  if (recipe.loop == SampleRecipe::Loop::none) {
    // An unset fade takes the default, and the clamp keeps the fade within the sample. With 16
    // samples the factors run from 15/16 down to 0, so the last one is always zero.
    const int64_t fade = std::clamp<int64_t>(
        recipe.fade.milli ? recipe.fade.samples(rate) : kDefaultFade, 1, length);
    for (int64_t n = length - fade; n < length; ++n) mix[n] = mix[n] * (length - 1 - n) / fade;
  }

  int64_t peak = 0;
  for (int64_t v : mix) peak = std::max(peak, v < 0 ? -v : v);
  // Also keeps the scaling below from dividing by zero.
  if (peak == 0) throw ScoreError(recipe.line, which + " is silent");
  const int64_t target =
      std::max<int64_t>(1, div_round(127 * recipe.normalize_milli_percent, 100000));
  std::vector<int8_t> data(length);
  // No value exceeds the peak, so no result exceeds `target`: with a peak of 40000 and a target of
  // 127, 10000 becomes 32.
  for (int64_t n = 0; n < length; ++n)
    data[n] = static_cast<int8_t>(div_round(mix[n] * target, peak));
  if (recipe.loop == SampleRecipe::Loop::none) {
    // The Amiga trackers park a finished one-shot on its first word.
    data[0] = 0;
    data[1] = 0;
  }
  return data;
}

}  // namespace compose
