// The card's output: the runs of frames at each output rate, the mix of the
// moving voices over what the voices at rest add, and the clamp to the DAC.
#include <algorithm>
#include <bit>

#include "pc/gf1/clamp.h"
#include "pc/gf1/gf1.h"

namespace pc {

using namespace gf1;

namespace {

// Frames mixed at a time: the accumulators of one block stay in cache.
constexpr int mix_block_frames = 512;

// Loops over whole groups of this many values become vector code (the
// compiler's cheapest cost model takes no loop that leaves a remainder).
constexpr int vector_group = 16;
static_assert(2 * mix_block_frames % vector_group == 0);

// The accumulators of `frames` frames, all starting at the held values;
// whole groups, so a few past the last frame may be set too.
void seed_mix(int32_t* mix, int frames, int32_t left, int32_t right) {
  for (int i = 0; i < 2 * frames; i += vector_group) {
    for (int k = 0; k < vector_group; k += 2) {
      mix[i + k] = left;
      mix[i + k + 1] = right;
    }
  }
}

}  // namespace

void Gf1::start_output() {
  mix_.resize(2 * mix_block_frames);
  runs_.resize(1);
  runs_[0].voices = active_voices_;
  runs_used_ = 1;
  schedule_first_frame();
}

// --- output runs --------------------------------------------------------------

void Gf1::drop_handed_over() {
  if (!handed_over_) return;
  handed_over_ = false;
  std::swap(runs_[0], runs_[runs_used_ - 1]);
  runs_[0].samples.clear();
  runs_used_ = 1;
  coupled_samples_ = 0;
}

void Gf1::couple_pending() {
  if (tap_ != Tap::line_output) return;
  auto& samples = runs_[runs_used_ - 1].samples;
  line_output_.couple(samples.data() + coupled_samples_,
                      static_cast<int>((samples.size() - coupled_samples_) / 2));
  coupled_samples_ = samples.size();
}

void Gf1::render_to(int64_t t_ns) {
  // Most register accesses come less than a frame after the last one.
  if (t_ns < next_frame_.ns()) return;
  pending_reads_known_ = false;
  // One frame, as between a program's accesses, or many, counted at once.
  int64_t due = run_frames_ + 1;
  next_frame_.step();
  if (next_frame_.ns() <= t_ns) {
    due = events_by(t_ns - run_origin_ns_, active_voices_, voice_service_hz);
    next_frame_.go_to(due + 1);
  }
  for (int64_t left = due - run_frames_; left > 0;) {
    const int frames = static_cast<int>(std::min<int64_t>(left, mix_block_frames));
    mix_frames(frames);
    run_frames_ += frames;
    left -= frames;
  }
}

void Gf1::schedule_first_frame() {
  next_frame_ = PeriodicEvents(run_origin_ns_, active_voices_, voice_service_hz);
  next_frame_.step();
}

std::span<const AudioBlock> Gf1::take_output(int64_t t_ns) {
  drop_handed_over();
  render_to(t_ns);
  couple_pending();
  runs_[runs_used_ - 1].end_ns = std::max(t_ns, run_origin_ns_);
  blocks_.clear();
  for (size_t i = 0; i < runs_used_; ++i) {
    const OutputRun& run = runs_[i];
    blocks_.push_back(
        {run.samples.data(), run.samples.size() / 2, voice_service_hz, run.voices, run.end_ns});
  }
  handed_over_ = true;
  return blocks_;
}

void Gf1::set_active_voices(int voices) {
  if (voices == active_voices_) return;
  // The frames so far were at the old rate; the new rate counts from now.
  const int64_t now = clock_.now_ns();
  drop_handed_over();
  couple_pending();  // at the old rate's coefficient
  runs_[runs_used_ - 1].end_ns = now;
  if (runs_used_ == runs_.size()) runs_.emplace_back();
  OutputRun& run = runs_[runs_used_++];
  run.voices = voices;
  run.samples.clear();
  coupled_samples_ = 0;
  active_voices_ = voices;
  line_output_.set_active_voices(voices);
  stale_voices_ = all_voices;
  run_origin_ns_ = now;
  run_frames_ = 0;
  schedule_first_frame();
}

// --- the mix ------------------------------------------------------------------

void Gf1::mix_frames(int frames) {
  drop_handed_over();
  auto& samples = runs_[runs_used_ - 1].samples;
  const size_t at = samples.size();
  samples.resize(at + 2 * static_cast<size_t>(frames));
  int16_t* out = samples.data() + at;
  mix_dac(out, frames);
}

void Gf1::mix_dac(int16_t* out, int frames) {
  // The chip does nothing unless it runs with its DACs enabled.
  constexpr uint8_t running = reset_bit::run | reset_bit::dac_enable;
  if ((reset_ & running) != running) {
    std::fill(out, out + 2 * frames, int16_t{0});
    return;
  }
  if (stale_voices_ != 0) note_held_voices();
  if (moving_voices_ == 0) {  // nothing to mix: the card holds one value
    const int16_t left = line_output() ? clamp_sample(held_left_) : int16_t{0};
    const int16_t right = line_output() ? clamp_sample(held_right_) : int16_t{0};
    for (int i = 0; i < frames; ++i) {
      out[2 * i] = left;
      out[2 * i + 1] = right;
    }
    return;
  }
  int32_t* const mix = mix_.data();
  const MixBlock block{mix, frames};
  // The first voice's frames start the accumulators at the held values
  // where it can write them, else they are set first.
  uint32_t moving = moving_voices_;
  if (write_voice(voices_[std::countr_zero(moving)], dram_.data(), block, held_left_,
                  held_right_)) {
    moving &= moving - 1;
  } else {
    seed_mix(mix, frames, held_left_, held_right_);
  }
  for (; moving != 0; moving &= moving - 1) {
    Voice& voice = voices_[std::countr_zero(moving)];
    mix_voice(voice, dram_.data(), block);
    // A voice that came to rest holds its last value from the next block on.
    if (voice.held()) stale_voices_ |= 1u << (&voice - voices_.data());
  }
  // The voices move on whether or not the line output lets them be heard.
  if (!line_output()) {
    std::fill(out, out + 2 * frames, int16_t{0});
    return;
  }
  clamp_mix(out, mix, 2 * frames);
}

// --- the voices at rest -------------------------------------------------------

void Gf1::note_held_voices() {
  for (uint32_t stale = stale_voices_; stale != 0; stale &= stale - 1) {
    const int number = std::countr_zero(stale);
    const uint32_t bit = 1u << number;
    if (held_voices_ & bit) {
      held_left_ -= voice_held_left_[number];
      held_right_ -= voice_held_right_[number];
    }
    const Voice& voice = voices_[number];
    if (number < active_voices_ && voice.held()) {
      held_output(voice, dram_.data(), voice_held_left_[number], voice_held_right_[number]);
      held_left_ += voice_held_left_[number];
      held_right_ += voice_held_right_[number];
      held_voices_ |= bit;
    } else {
      held_voices_ &= ~bit;
    }
  }
  stale_voices_ = 0;
  // What they read is found when card memory is next written (while the
  // music plays it is not): until then any byte may be one of them.
  held_reads_ = {0, dram_address_mask};
  held_reads_known_ = false;
  const uint32_t active = active_voices_ == voice_count ? ~0u : (1u << active_voices_) - 1;
  moving_voices_ = active & ~held_voices_;
}

void Gf1::held_byte_written(uint32_t address) {
  pending_reads_known_ = false;  // a voice that rests on the byte may change
  if (!held_reads_known_) {
    find_held_reads();
    if (address < held_reads_.first || address > held_reads_.last) return;
  }
  stale_voices_ |= held_voices_;  // one may rest on this byte
}

void Gf1::find_held_reads() {
  held_reads_ = {dram_address_mask, 0};
  for (uint32_t held = held_voices_; held != 0; held &= held - 1) {
    const DramRange reads = held_reads(voices_[std::countr_zero(held)]);
    held_reads_ = {std::min(held_reads_.first, reads.first),
                   std::max(held_reads_.last, reads.last)};
  }
  held_reads_known_ = true;
}

}  // namespace pc
