// The mixer's busiest loop: a run of frames of an 8-bit voice at a steady
// volume that stays clear of its boundary and of the top of memory. Each
// frame reads the byte at the position and the next one, interpolates by the
// 9-bit fraction, scales by the two gains and adds to the left and right
// accumulators. Where the processor has AVX2 eight frames go at once (their
// bytes shuffled out of one 16-byte window, or gathered for fast steps); the
// results are the same integers.
#pragma once

#include <cstdint>

namespace pc::gf1 {

// DRAM must have this many readable bytes past its end: eight frames' pairs
// are read as one 16-byte window, or each pair as one 4-byte word.
constexpr uint32_t byte_run_slack = 16;

struct ByteRun {
  const uint8_t* dram;
  uint32_t position;  // 20.9 fixed point
  uint32_t step;      // added each frame
  int32_t left_gain;  // 0.16 fixed point
  int32_t right_gain;
};

// Adds `frames` frames to `stereo` (left, right, ...); returns the position
// after them.
uint32_t mix_byte_run(const ByteRun& run, int32_t* stereo, int frames);

// A value for each side of a frame.
struct Frame {
  int32_t left;
  int32_t right;
};
// The same frames written over `stereo`, each on top of `base`, as the
// first voice of a mix: no pass sets the accumulators beforehand.
uint32_t write_byte_run(const ByteRun& run, Frame base, int32_t* stereo, int frames);

}  // namespace pc::gf1
