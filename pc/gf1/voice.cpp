#include "pc/gf1/voice.h"

#include <algorithm>

#include "pc/gf1/byte_run.h"
#include "pc/gf1/volume_law.h"

namespace pc::gf1 {

namespace {

// 16-bit voices address samples inside a 256 KB bank they cannot leave.
constexpr uint32_t bank_mask = 0xC0000;
constexpr uint32_t in_bank_mask = 0x1FFFF;
constexpr int volume_max = volume_steps - 1;
// Positions below this read a byte and the next one below the top of memory.
constexpr uint32_t last_pair_position = dram_address_mask << address_fraction_bits;

int32_t wide_sample(const uint8_t* dram, uint32_t address) {
  const uint32_t byte = (address & bank_mask) | ((address & in_bank_mask) << 1);
  return static_cast<int16_t>(dram[byte] | (dram[byte + 1] << 8));
}

// The output at `position`: the sample there and the next one, interpolated
// by the fraction; in 16-bit units.
template <bool wide>
int32_t sample_at(const uint8_t* dram, uint32_t position) {
  const uint32_t address = (position >> address_fraction_bits) & dram_address_mask;
  const auto fraction = static_cast<int32_t>(position & address_fraction_mask);
  int32_t first = 0;
  int32_t second = 0;
  if constexpr (wide) {
    first = wide_sample(dram, address);
    second = wide_sample(dram, (address & bank_mask) | ((address + 1) & in_bank_mask));
  } else {
    first = static_cast<int8_t>(dram[address]) * 256;
    second = static_cast<int8_t>(dram[(address + 1) & dram_address_mask]) * 256;
  }
  return first + (((second - first) * fraction) >> address_fraction_bits);
}

uint32_t wrap_position(int64_t position) {
  return static_cast<uint32_t>(position) & position_mask;
}

void raise_wave_irq(Voice& voice) {
  if (voice.control & control::irq_enable) voice.control |= control::irq_pending;
}

// Moves the voice one frame on and handles its end (or its loop start,
// going backwards): loop back by the overshoot, turn round on a
// bidirectional loop, play on with the ramp's rollover bit, or stop there.
void step_position(Voice& voice) {
  const int64_t step = voice.frequency_control >> 1;  // in 1/512 samples
  // The usual frame, short of the boundary, first.
  const bool forwards = !(voice.control & control::decreasing);
  const int64_t next = static_cast<int64_t>(voice.position) + (forwards ? step : -step);
  if (forwards ? next < voice.end : next > voice.loop_start) {
    voice.position = static_cast<uint32_t>(next);
    return;
  }
  const bool loops = (voice.control & control::loop) != 0;
  const bool bidirectional = (voice.control & control::bidirectional) != 0;
  // Rollover plays on past the end unless the voice loops (loop wins).
  const bool rolls_over = (voice.ramp_control & ramp_rollover) && !loops;
  if (forwards) {
    raise_wave_irq(voice);
    const int64_t overshoot = next - voice.end;
    if (rolls_over) {
      voice.position = wrap_position(next);
    } else if (loops && bidirectional) {
      voice.control ^= control::decreasing;
      voice.position = wrap_position(voice.end - overshoot);
    } else if (loops) {
      voice.position = wrap_position(voice.loop_start + overshoot);
    } else {
      voice.control |= control::stopped;
      voice.position = voice.end;
    }
    return;
  }
  raise_wave_irq(voice);
  const int64_t overshoot = voice.loop_start - next;
  if (rolls_over) {
    voice.position = wrap_position(next);
  } else if (loops && bidirectional) {
    voice.control ^= control::decreasing;
    voice.position = wrap_position(voice.loop_start + overshoot);
  } else if (loops) {
    voice.position = wrap_position(voice.end - overshoot);
  } else {
    voice.control |= control::stopped;
    voice.position = voice.loop_start;
  }
}

// One frame of the volume ramp: every 8^scale frames the increment is added
// (or taken off); past its end the ramp loops, turns round or stops there.
void step_ramp(Voice& voice) {
  if (--voice.ramp_countdown > 0) return;
  voice.restart_ramp_interval();
  const int increment = voice.ramp_rate & ramp_rate_increment;
  const int low = voice.ramp_start << 4;
  const int high = voice.ramp_end << 4;
  const bool rising = !(voice.ramp_control & control::decreasing);
  int volume = voice.volume + (rising ? increment : -increment);
  // The usual step, short of the ramp's end, first: inside the 12 bits.
  if (rising ? volume < high : volume > low) {
    voice.volume = static_cast<uint16_t>(std::clamp(volume, 0, volume_max));
    return;
  }
  const bool loops = (voice.ramp_control & control::loop) != 0;
  const bool bidirectional = (voice.ramp_control & control::bidirectional) != 0;
  const bool raise_irq = (voice.ramp_control & control::irq_enable) != 0;
  if (raise_irq) voice.ramp_control |= control::irq_pending;
  if (rising) {
    const int overshoot = volume - high;
    if (loops && bidirectional) {
      voice.ramp_control ^= control::decreasing;
      volume = high - overshoot;
    } else if (loops) {
      volume = low + overshoot;
    } else {
      volume = high;
      voice.ramp_control |= control::stopped;
    }
  } else {
    const int overshoot = low - volume;
    if (loops && bidirectional) {
      voice.ramp_control ^= control::decreasing;
      volume = low + overshoot;
    } else if (loops) {
      volume = high - overshoot;
    } else {
      volume = low;
      voice.ramp_control |= control::stopped;
    }
  }
  voice.volume = static_cast<uint16_t>(std::clamp(volume, 0, volume_max));
}

void add_constant(const MixBlock& block, int from, int32_t left, int32_t right) {
  for (int i = from; i < block.frames; ++i) {
    block.stereo[2 * i] += left;
    block.stereo[2 * i + 1] += right;
  }
}

// Frames while the ramp runs: the gains follow the volume frame by frame.
// Returns the frame after the one where the ramp stopped, or the block's end.
// The usual frame, whose position and volume both step short of their
// ends, runs on locals (so the stores cannot alias them); any other takes
// the voice's own steps from the state it started with.
template <bool wide>
int mix_ramping(Voice& voice, const uint8_t* dram, const MixBlock& block, int from) {
  // The pan holds while the card mixes.
  const int left_attenuation = pan_attenuation[voice.pan];
  const int right_attenuation = pan_attenuation[pan_positions - 1 - voice.pan];
  int32_t* const stereo = block.stereo;
  const int frames = block.frames;
  const int64_t end = voice.end;
  const int64_t loop_start = voice.loop_start;
  const int ramp_low = voice.ramp_start << 4;
  const int ramp_high = voice.ramp_end << 4;
  const int increment = voice.ramp_rate & ramp_rate_increment;
  const int interval = 1 << (3 * (voice.ramp_rate >> ramp_rate_scale_shift));
  uint32_t position = voice.position;
  int volume = voice.volume;
  int countdown = voice.ramp_countdown;
  // What the steps depend on that a boundary may change.
  bool moving = !voice.stopped();
  bool forwards = !(voice.control & control::decreasing);
  bool rising = !(voice.ramp_control & control::decreasing);
  const int64_t step = voice.frequency_control >> 1;
  for (int i = from; i < frames; ++i) {
    const int32_t sample = sample_at<wide>(dram, position);
    stereo[2 * i] += (sample * side_gain(volume, left_attenuation)) >> gain_fraction_bits;
    stereo[2 * i + 1] += (sample * side_gain(volume, right_attenuation)) >> gain_fraction_bits;
    bool usual = true;
    int64_t next = position;
    if (moving) {
      next += forwards ? step : -step;
      usual = forwards ? next < end : next > loop_start;
    }
    int next_volume = volume;
    int next_countdown = countdown - 1;
    if (next_countdown <= 0) {
      next_volume = volume + (rising ? increment : -increment);
      usual = usual && (rising ? next_volume < ramp_high : next_volume > ramp_low);
      next_volume = std::clamp(next_volume, 0, volume_max);
      next_countdown = interval;
    }
    if (usual) {
      position = static_cast<uint32_t>(next);
      volume = next_volume;
      countdown = next_countdown;
      continue;
    }
    voice.position = position;
    voice.volume = static_cast<uint16_t>(volume);
    voice.ramp_countdown = countdown;
    if (!voice.stopped()) step_position(voice);
    step_ramp(voice);
    if (!voice.ramping()) return i + 1;
    position = voice.position;
    volume = voice.volume;
    countdown = voice.ramp_countdown;
    moving = !voice.stopped();
    forwards = !(voice.control & control::decreasing);
    rising = !(voice.ramp_control & control::decreasing);
  }
  voice.position = position;
  voice.volume = static_cast<uint16_t>(volume);
  voice.ramp_countdown = countdown;
  return frames;
}

// How many of the next `frames` a playing voice takes forwards without its
// position reaching the end (none going backwards): those need no look at
// the boundary.
int frames_short_of_end(const Voice& voice, int frames) {
  if ((voice.control & control::decreasing) || voice.position >= voice.end) return 0;
  const uint32_t step = voice.frequency_control >> 1;
  const uint32_t room = voice.end - voice.position - 1;
  return step ? static_cast<int>(std::min<uint32_t>(room / step, frames)) : frames;
}

// Frames at a steady volume while the voice plays. Returns the frame after
// the one where the voice stopped, or the block's end.
template <bool wide>
int mix_steady(Voice& voice, const uint8_t* dram, const MixBlock& block, int from) {
  const int32_t left_factor = left_gain(voice.volume, voice.pan);
  const int32_t right_factor = right_gain(voice.volume, voice.pan);
  int32_t* const stereo = block.stereo;
  const int frames = block.frames;
  int i = from;
  while (i < frames) {
    // Frames that certainly stay short of the end, forwards, run without
    // a look at the boundary (locals, so the stores cannot alias them).
    const uint32_t step = voice.frequency_control >> 1;
    uint32_t position = voice.position;
    const int clear = frames_short_of_end(voice, frames - i);
    if (!wide && voice.end <= last_pair_position && clear > 1) {
      // 8-bit samples whose pairs stay clear of the top of memory: the loop
      // that takes most of the mixing time (a lone frame, as in a render
      // between two register accesses, is not worth the call).
      position =
          mix_byte_run({dram, position, step, left_factor, right_factor}, stereo + 2 * i, clear);
      i += clear;
    } else {
      for (const int stop = i + clear; i < stop; ++i) {
        const int32_t sample = sample_at<wide>(dram, position);
        stereo[2 * i] += (sample * left_factor) >> gain_fraction_bits;
        stereo[2 * i + 1] += (sample * right_factor) >> gain_fraction_bits;
        position += step;
      }
    }
    voice.position = position;
    if (i == frames) break;
    // The frame that reaches the boundary (or any frame going backwards).
    const int32_t sample = sample_at<wide>(dram, voice.position);
    stereo[2 * i] += (sample * left_factor) >> gain_fraction_bits;
    stereo[2 * i + 1] += (sample * right_factor) >> gain_fraction_bits;
    ++i;
    step_position(voice);
    if (voice.stopped()) return i;
  }
  return frames;
}

template <bool wide>
void mix(Voice& voice, const uint8_t* dram, const MixBlock& block) {
  int i = 0;
  while (i < block.frames) {
    if (voice.ramping()) {
      i = mix_ramping<wide>(voice, dram, block, i);
    } else if (!voice.stopped()) {
      i = mix_steady<wide>(voice, dram, block, i);
    } else {
      int32_t left = 0;
      int32_t right = 0;
      held_output(voice, dram, left, right);
      add_constant(block, i, left, right);
      return;
    }
  }
}

}  // namespace

void Voice::restart_ramp_interval() {
  ramp_countdown = 1 << (3 * (ramp_rate >> ramp_rate_scale_shift));
}

void mix_voice(Voice& voice, const uint8_t* dram, const MixBlock& block) {
  if (voice.control & voice_16_bit) {
    mix<true>(voice, dram, block);
  } else {
    mix<false>(voice, dram, block);
  }
}

bool write_voice(Voice& voice, const uint8_t* dram, const MixBlock& block, int32_t left,
                 int32_t right) {
  constexpr uint8_t not_8_bit_playing = voice_16_bit | control::stopped;
  if ((voice.control & not_8_bit_playing) || voice.ramping() || voice.end > last_pair_position ||
      frames_short_of_end(voice, block.frames) < block.frames) {
    return false;
  }
  const uint32_t step = voice.frequency_control >> 1;
  voice.position = write_byte_run({dram, voice.position, step, left_gain(voice.volume, voice.pan),
                                   right_gain(voice.volume, voice.pan)},
                                  {left, right}, block.stereo, block.frames);
  return true;
}

DramRange held_reads(const Voice& voice) {
  const uint32_t address = (voice.position >> address_fraction_bits) & dram_address_mask;
  // A 16-bit sample's bytes, or a pair that wraps round, are not worth
  // narrowing down: the whole memory is named.
  if ((voice.control & voice_16_bit) || address == dram_address_mask) {
    return {0, dram_address_mask};
  }
  return {address, address + 1};
}

void held_output(const Voice& voice, const uint8_t* dram, int32_t& left, int32_t& right) {
  const int32_t sample = (voice.control & voice_16_bit) ? sample_at<true>(dram, voice.position)
                                                        : sample_at<false>(dram, voice.position);
  left = (sample * left_gain(voice.volume, voice.pan)) >> gain_fraction_bits;
  right = (sample * right_gain(voice.volume, voice.pan)) >> gain_fraction_bits;
}

}  // namespace pc::gf1
