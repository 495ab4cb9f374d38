#include "pc/gf1/line_output.h"

#include <algorithm>

#include "pc/gf1/gf1_registers.h"

namespace pc::gf1 {

namespace {

constexpr int64_t microseconds_per_second = 1000000;
constexpr int64_t coefficient_half = int64_t{1} << (LineOutput::coefficient_bits - 1);
constexpr int32_t level_half = 1 << (LineOutput::level_fraction_bits - 1);
constexpr int block_shift = 4;
static_assert(LineOutput::block_frames == 1 << block_shift);
// A block's sum of 16 inputs, shifted by this, is its mean with the level's
// fraction bits.
constexpr int mean_shift = LineOutput::level_fraction_bits - block_shift;

struct Levels {
  int32_t left;
  int32_t right;
};

// One frame: the level moves on by its step and is taken off the input.
inline void couple_frame(int16_t* frame, Levels& level, Levels step, Levels& sum) {
  const int32_t left = frame[0];
  const int32_t right = frame[1];
  sum.left += left;
  sum.right += right;
  level.left += step.left;
  level.right += step.right;
  frame[0] = static_cast<int16_t>(std::clamp<int32_t>(
      left - ((level.left + level_half) >> LineOutput::level_fraction_bits), INT16_MIN, INT16_MAX));
  frame[1] = static_cast<int16_t>(
      std::clamp<int32_t>(right - ((level.right + level_half) >> LineOutput::level_fraction_bits),
                          INT16_MIN, INT16_MAX));
}

// A whole block at once: a loop of fixed length, which becomes vector code.
void couple_block(int16_t* __restrict stereo, Levels& level, Levels step, Levels& sum) {
  for (int i = 0; i < LineOutput::block_frames; ++i) couple_frame(stereo + 2 * i, level, step, sum);
}

}  // namespace

void LineOutput::set_active_voices(int active_voices) {
  // The block's share 1 / (RC x fb + 1) = 16 N x 10^6 / (RC x 617400 + 16 N x 10^6).
  const int64_t held = time_constant_us * voice_service_hz;
  const int64_t passed = microseconds_per_second * block_frames * active_voices;
  coefficient_ = ((passed << coefficient_bits) + (held + passed) / 2) / (held + passed);
}

void LineOutput::end_block(Channel& channel) const {
  const int64_t mean = static_cast<int64_t>(channel.sum) << mean_shift;
  const auto moved = static_cast<int32_t>(
      ((mean - channel.low_passed) * coefficient_ + coefficient_half) >> coefficient_bits);
  channel.low_passed += moved;
  channel.level = channel.low_passed;
  channel.step = moved >> block_shift;
  channel.sum = 0;
}

void LineOutput::couple(int16_t* stereo, int frames) {
  int i = 0;
  while (i < frames) {
    Levels level{left_.level, right_.level};
    Levels sum{left_.sum, right_.sum};
    const Levels step{left_.step, right_.step};
    int run = block_frames;
    if (frame_in_block_ == 0 && frames - i >= block_frames) {
      couple_block(stereo + 2 * i, level, step, sum);
    } else {
      run = std::min(frames - i, block_frames - frame_in_block_);
      for (int k = 0; k < run; ++k) couple_frame(stereo + 2 * (i + k), level, step, sum);
    }
    i += run;
    frame_in_block_ += run;
    left_.level = level.left;
    right_.level = level.right;
    left_.sum = sum.left;
    right_.sum = sum.right;
    if (frame_in_block_ == block_frames) {
      frame_in_block_ = 0;
      end_block(left_);
      end_block(right_);
    }
  }
}

}  // namespace pc::gf1
