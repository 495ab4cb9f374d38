// The card's line output stage: the DAC's signal leaves the card through a
// coupling capacitor into the line input it drives, a first-order high-pass
// that keeps the DAC's DC (the value a stopped or frozen voice still adds)
// from any listener or recording.
//
// The corner comes from the components: 10 uF into a 10 kOhm line input, a
// time constant RC of 0.1 s, so -3 dB at 1/(2 pi RC) = 1.6 Hz, far below
// anything the card plays. Each frame is the RC circuit stepped at the frame
// rate fs = 617400 / N:
//   y[n] = a x (y[n-1] + x[n] - x[n-1]),  a = RC x fs / (RC x fs + 1),
// and RC x fs = 61740 / N exactly, so a = 61740 / (61740 + N). Everything is
// integer arithmetic (a in 0.24 fixed point, y with 16 fraction bits, both
// rounded), so every build gives the same samples.
#pragma once

#include <cstdint>

namespace pc::gf1 {

class LineOutput {
 public:
  explicit LineOutput(int active_voices) { set_active_voices(active_voices); }

  // The frame rate is 617400 / `active_voices`: the coefficient follows it.
  void set_active_voices(int active_voices);
  // Turns `frames` stereo frames of DAC output into the line output, in place.
  void couple(int16_t* stereo, int frames);

  static constexpr int64_t time_constant_us = 100000;  // 10 uF x 10 kOhm
  static constexpr int coefficient_bits = 24;
  static constexpr int state_fraction_bits = 16;
  int64_t coefficient() const { return coefficient_; }

 private:
  struct Channel {
    int32_t last_input = 0;
    int64_t output = 0;  // with state_fraction_bits fraction bits
  };
  int64_t coefficient_ = 0;
  Channel left_;
  Channel right_;
};

}  // namespace pc::gf1
