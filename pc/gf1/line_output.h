// The card's line output stage: the DAC's signal leaves the card through a
// coupling capacitor into the line input it drives, a first-order high-pass
// that keeps the DAC's DC (the value a stopped or frozen voice still adds)
// from any listener or recording.
//
// The corner comes from the components: 10 uF into a 10 kOhm line input, a
// time constant RC of 0.1 s, so -3 dB at 1/(2 pi RC) = 1.6 Hz, far below
// anything the card plays. The output is the input less the voltage across
// the load's side of the capacitor, the input low-passed by the RC circuit.
// That level moves so slowly (a frame is 32 us, RC 0.1 s) that it is
// stepped once per block of 16 frames, from the block's mean, by the RC
// circuit's rule at the block rate fb = 617400 / (16 N):
//   level += (mean - level) / (RC x fb + 1),  RC x fb = 61740 / (16 N),
// and carried across the next block at the pace it last moved, in even
// steps. For every frequency the card plays that is the RC high-pass to
// within 0.35% (a block is 0.5 ms at twenty voices), and it costs about six
// instructions a frame (twelve without AVX2).
//
// Everything is integer arithmetic (the level with 12 fraction bits, the
// coefficient in 0.24 fixed point, both rounded), so every build gives the
// same samples; the blocks are counted across calls, so the output does not
// depend on how the frames are handed in.
#pragma once

#include <cstdint>

namespace pc::gf1 {

class LineOutput {
 public:
  explicit LineOutput(int active_voices);

  // The frame rate is 617400 / `active_voices`: the coefficient follows it.
  void set_active_voices(int active_voices);
  // Turns `frames` stereo frames of DAC output into the line output, in place.
  void couple(int16_t* stereo, int frames);

  static constexpr int64_t time_constant_us = 100000;  // 10 uF x 10 kOhm
  static constexpr int block_frames = 16;
  static constexpr int coefficient_bits = 24;
  static constexpr int level_fraction_bits = 12;
  int64_t coefficient() const { return coefficient_; }
  // Whole blocks go eight frames a vector where the processor has AVX2 (and
  // so do parts of blocks, padded), else four (parts frame by frame); this
  // keeps them to the latter (for comparing the two).
  void use_narrow_vectors() { wide_vectors_ = false; }

 private:
  struct Channel {
    int32_t low_passed = 0;  // the RC circuit's level at the last block's end
    int32_t level = 0;       // what is taken off the input now
    int32_t step = 0;        // the level's change a frame
    int32_t sum = 0;         // the inputs of this block so far
  };
  void end_block(Channel& channel) const;
#if defined(__x86_64__)
  // Whole blocks from the start of one, each ended as it is done.
  [[gnu::target("avx2")]] void couple_blocks(int16_t* stereo, int blocks, Channel& left,
                                             Channel& right) const;
#endif

  int64_t coefficient_ = 0;
  bool wide_vectors_ = false;
  int frame_in_block_ = 0;
  Channel left_;
  Channel right_;
};

}  // namespace pc::gf1
