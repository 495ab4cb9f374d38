// A stereo resampler for one fixed ratio: a 32-tap windowed-sinc filter
// (Kaiser window, beta 9, cut off at 0.97 of the lower rate's Nyquist
// frequency) with every phase the ratio needs computed once, so that each
// output frame is one pass over 32 input frames and 32 coefficients.
//
// The input rate is a fraction (the card plays 617400 / N frames a second),
// the output rate a whole number; in lowest terms input : output = P : Q, so
// output frame j sits at input position j x P / Q exactly, and its phase is
// (j x P) mod Q: Q phases, nothing interpolated between them, no drift. The
// phases are kept in the order the output frames use them, so the filter
// reads its table from start to end, Q frames a lap.
//
// Output frame j is computed once the input reaches 16 frames past its
// position (the filter's delay: half its length, about 0.5 ms at the card's
// rates). The arithmetic is integer: 16-bit samples, each coefficient in
// units of 2^-25 as two 16-bit halves, 32-bit sums, so every processor
// (with AVX2, where the work goes two frames at a time, with AVX-512 VNNI,
// sixteen at a time, or without) gives the same samples; the tables are
// made without the C library's sine, so they are the same everywhere too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

// The ways the filter can run, all giving the same samples: the portable
// loop; AVX2, two frames at a time; AVX-512 (BW and VNNI), sixteen frames,
// one in each lane, with AVX2 for the frames before and after whole groups
// of them, and the input split to its planes 32 frames a step.
enum class ResamplerKernel { portable, avx2, avx512_vnni };

// The kernels this processor can run, slowest first: the last is the one a
// resampler takes unless told otherwise.
std::vector<ResamplerKernel> supported_resampler_kernels();
const char* resampler_kernel_name(ResamplerKernel kernel);

class PolyphaseResampler {
 public:
  static constexpr int taps = 32;
  // Input frames a frame's filter reaches before and after its position.
  static constexpr int taps_before = taps / 2 - 1;
  static constexpr int taps_after = taps / 2;
  // A coefficient c is round(c x 2^25) = high x 2^11 + low, high and low
  // 16-bit, low in [-1024, 1024).
  static constexpr int coefficient_bits = 25;
  static constexpr int low_bits = 11;

  // From `in_numerator / in_denominator` frames a second to `out_rate_hz`:
  // the card's rate for its voice count and the stream's, all positive.
  // `kernel` must be one of supported_resampler_kernels().
  PolyphaseResampler(int64_t in_numerator, int64_t in_denominator, int64_t out_rate_hz,
                     ResamplerKernel kernel = supported_resampler_kernels().back());

  // Takes `frames` interleaved stereo frames; returns every output frame
  // they complete (interleaved, valid until the next call).
  std::span<const int16_t> push(const int16_t* samples, size_t frames);
  // The end of the input: the frames still held in the filter (as if
  // silence followed), up to the last input frame's position.
  std::span<const int16_t> flush();

  // The ratio in lowest terms: input frames : output frames.
  int64_t input_step() const { return step_; }
  int64_t phase_count() const { return phases_; }

 private:
  std::span<const int16_t> produce();
  void make_groups();
  size_t slack() const;

  ResamplerKernel kernel_;
  int64_t step_ = 1;    // P
  int64_t phases_ = 1;  // Q
  // For output frame j, at lap position t = j mod Q: its coefficients at
  // `2 x taps x t` (the high halves of taps 0-31, then the low halves), and
  // how many input frames the next frame's window lies further on.
  std::vector<int16_t> coefficients_;
  std::vector<int32_t> advance_;
  // For AVX-512: the lap in groups of sixteen frames (lap positions 16g to
  // 16g + 15), each group's coefficients laid over the `group_pairs_` pairs
  // of input frames its sixteen windows cover together, from the first
  // frame's window on: in line `2 x (group_pairs_ x g + m)` the high halves
  // for input frames 2m and 2m + 1 of each of the sixteen frames (zero where
  // a frame's window does not reach them), in the next line the low halves;
  // and how many input frames the next group's first window lies further
  // on. Empty where the lap does not divide into groups or the windows
  // spread too far. Whole cache lines, so that no load from it is split.
  struct alignas(64) Line {
    int16_t values[32];
  };
  std::vector<Line> groups_;
  std::vector<int32_t> group_advance_;
  int group_pairs_ = 0;
  // The input, left and right apart: the left plane, then the right at
  // `plane_`; `first_` is the input frame at the start of each, counted from
  // the `taps_before` frames of silence that precede the input; `filled_`
  // frames of each hold input. After the right plane, `slack()` samples that
  // a group's pairs may read past the input (and multiply by zero).
  std::vector<int16_t> input_;
  size_t plane_ = 0;
  size_t filled_ = 0;
  int64_t first_ = 0;
  // The next output frame: the input frame whose window it starts (its
  // position's frame, less `taps_before`) and its lap position.
  int64_t window_ = 0;
  int64_t lap_ = 0;
  int64_t input_frames_ = 0;  // taken so far, silence of the flush included
  int64_t output_frames_ = 0;
  std::vector<int16_t> output_;
};

}  // namespace host
