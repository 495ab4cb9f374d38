// One of the GF1's 32 voices: its registers as the chip holds them, and the
// mixing of its output frames.
//
// Per frame a voice outputs the sample at its position (linearly
// interpolated with the 9-bit fraction from the next DRAM location), then
// moves by frequency control / 1024 samples and handles its end as its
// control bits say; its volume ramp steps every 8^scale frames.
#pragma once

#include <cstdint>

#include "pc/gf1/gf1_registers.h"

namespace pc::gf1 {

struct Voice {
  uint8_t control = control::stopped | control::stop;
  uint16_t frequency_control = 0;
  // 20.9 fixed-point byte addresses (16-bit voices: sample addresses).
  uint32_t loop_start = 0;
  uint32_t end = 0;
  uint32_t position = 0;
  uint8_t ramp_rate = 0;
  uint8_t ramp_start = 0;  // the top 8 bits of a 12-bit volume
  uint8_t ramp_end = 0;
  uint8_t ramp_control = control::stopped | control::stop;
  uint16_t volume = 0;  // 12 bits
  uint8_t pan = 7;
  int ramp_countdown = 1;  // frames to the ramp's next step

  bool stopped() const { return (control & control::stopped) != 0; }
  bool ramping() const { return (ramp_control & control::stopped) == 0; }
  // Neither moving nor ramping: the voice adds one constant value.
  bool held() const { return stopped() && !ramping(); }
  // Restarts the ramp's step interval (when the ramp is started).
  void restart_ramp_interval();
};

// Stereo accumulators for a block of frames, in 16-bit sample units, left
// then right for each frame (as the card's output is laid out).
struct MixBlock {
  int32_t* stereo;
  int frames;
};

// Adds `block.frames` frames of a sounding voice to the block and moves the
// voice on. A stopped voice with a stopped ramp holds one value; such a voice
// is not mixed here but added as `held_output`.
void mix_voice(Voice& voice, const uint8_t* dram, const MixBlock& block);

// As the first voice of a block, one whose frames are all one run of 8-bit
// samples at a steady volume, short of its end (as most are): writes them
// over the block, each on top of `left` and `right`, moves the voice on and
// returns true. Any other voice is left as it is: false.
bool write_voice(Voice& voice, const uint8_t* dram, const MixBlock& block, int32_t left,
                 int32_t right);

// DRAM bytes from `first` to `last` hold every byte `held_output` reads.
struct DramRange {
  uint32_t first;
  uint32_t last;
};
DramRange held_reads(const Voice& voice);

// The constant output of a voice that neither moves nor ramps: a stopped
// voice still adds the sample it points at, at its volume.
void held_output(const Voice& voice, const uint8_t* dram, int32_t& left, int32_t& right);

}  // namespace pc::gf1
