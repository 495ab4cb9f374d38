#include "pc/gf1/gf1.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pc/gf1/byte_run.h"
#include "pc/gf1/processor.h"
#include "pc/gf1/volume_law.h"

namespace pc {

using namespace gf1;

namespace {

// Frames mixed at a time: the accumulators of one block stay in cache.
constexpr int mix_block_frames = 512;
constexpr uint8_t all_reset_bits = reset_bit::run | reset_bit::dac_enable | reset_bit::irq_enable;
constexpr uint8_t centre_pan = 7;
constexpr uint32_t low_word = 0xFFFF;
constexpr int dram_address_high_shift = 16;
constexpr uint8_t dram_address_high_mask = 0x0F;
constexpr uint8_t dma_terminal_count = 0x40;    // read of 41h: a DMA transfer ended
constexpr uint8_t sampling_irq_pending = 0x40;  // read of 49h
constexpr uint8_t pan_mask = pan_positions - 1;
constexpr uint32_t all_voices = ~0u;

int16_t clamp_sample(int32_t value) {
  return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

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

#if defined(__x86_64__)
// Sixteen at a time; the pack works within each half, the permutation puts
// the halves' results in order. Returns how many it took.
[[gnu::target("avx2")]] int clamp_sixteen_at_a_time(int16_t* out, const int32_t* mix, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + i + 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8));
  }
  return i;
}
#endif

void clamp_mix(int16_t* out, const int32_t* mix, int count) {
  int i = 0;
#if defined(__x86_64__)
  if (count >= 16 && has_avx2()) i = clamp_sixteen_at_a_time(out, mix, count);
#endif
#if defined(__SSE2__)
  // Eight at a time, saturated by the pack.
  for (; i + 8 <= count; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
  }
#endif
  for (; i + vector_group <= count; i += vector_group) {
    for (int k = 0; k < vector_group; ++k) out[i + k] = clamp_sample(mix[i + k]);
  }
  for (; i < count; ++i) out[i] = clamp_sample(mix[i]);
}

constexpr bool is_16_bit(uint8_t number) {
  switch (number) {
    case reg::frequency_control:
    case reg::start_high:
    case reg::start_low:
    case reg::end_high:
    case reg::end_low:
    case reg::current_volume:
    case reg::position_high:
    case reg::position_low:
    case reg::dma_address:
    case reg::dram_address_low:
      return true;
    default:
      return false;
  }
}

// Whether a voice register bears on what the voice adds while at rest: its
// sample, volume and pan, and whether it moves or ramps at all.
constexpr bool shapes_rest(uint8_t number) {
  switch (number) {
    case reg::voice_control:
    case reg::current_volume:
    case reg::position_high:
    case reg::position_low:
    case reg::pan:
    case reg::ramp_control:
      return true;
    default:
      return false;
  }
}

// Reads of a voice register are at its number + 80h.
uint8_t register_read(uint8_t number) {
  return number >= reg::read_offset && number < reg::read_offset + reg::active_voices
             ? static_cast<uint8_t>(number - reg::read_offset)
             : number;
}

// A write to voice control or ramp control: bit 1 stops (and so sets the
// stopped status), the pending flag is the chip's to set, except that
// writing IRQ enable and pending together sets it.
uint8_t control_written(uint8_t value) {
  auto control = static_cast<uint8_t>(value & ~control::irq_pending);
  if (value & control::stop) control |= control::stopped;
  constexpr uint8_t enable_and_pending = control::irq_enable | control::irq_pending;
  if ((value & enable_and_pending) == enable_and_pending) control |= control::irq_pending;
  return control;
}

uint32_t with_high_word(uint32_t address, uint16_t value) {
  return (address & low_word) | (static_cast<uint32_t>(value & address_high_mask) << 16);
}
uint32_t with_low_word(uint32_t address, uint16_t value) {
  return (address & ~low_word) | value;
}
uint16_t high_word(uint32_t address) {
  return static_cast<uint16_t>((address >> 16) & address_high_mask);
}
uint16_t low_word_of(uint32_t address) {
  return static_cast<uint16_t>(address & low_word);
}
uint16_t in_high_byte(uint8_t value) {
  return static_cast<uint16_t>(value << 8);
}

}  // namespace

Gf1::Gf1(Bus& bus, const Clock& clock, uint16_t base_port, Tap tap)
    : clock_(clock),
      base_port_(base_port),
      tap_(tap),
      dram_(dram_bytes + byte_run_slack),
      runs_(1),
      mix_(2 * mix_block_frames) {
  runs_[0].voices = active_voices_;
  runs_used_ = 1;
  schedule_next_frame();
  auto at = [base_port](uint16_t offset) { return static_cast<uint16_t>(base_port + offset); };
  // Plain functions with the card as their context: the quick form of a
  // handler, as a sample upload is five accesses a byte.
  bus.on_write(at(port::mix_control), this, on_write<uint8_t, &Gf1::write_mix_control>);
  bus.on_read(at(port::irq_status), this, on_read<uint8_t, &Gf1::read_irq_status>);
  bus.on_write(at(port::voice_select), this, on_write<uint8_t, &Gf1::write_voice_select>);
  bus.on_read(at(port::voice_select), this, on_read<uint8_t, &Gf1::read_voice_select>);
  bus.on_write(at(port::register_select), this, on_write<uint8_t, &Gf1::write_register_select>);
  bus.on_read(at(port::register_select), this, on_read<uint8_t, &Gf1::read_register_select>);
  bus.on_write(at(port::data_low), this, on_write<uint8_t, &Gf1::write_data_low>);
  bus.on_write(at(port::data_high), this, on_write<uint8_t, &Gf1::write_data_high>);
  bus.on_write16(at(port::data_low), this, on_write<uint16_t, &Gf1::write_data_16>);
  bus.on_read(at(port::data_low), this, on_read<uint8_t, &Gf1::read_data_low>);
  bus.on_read(at(port::data_high), this, on_read<uint8_t, &Gf1::read_data_high>);
  bus.on_read16(at(port::data_low), this, on_read<uint16_t, &Gf1::read_data_16>);
  bus.on_write(at(port::dram_data), this, on_write<uint8_t, &Gf1::write_dram>);
  bus.on_read(at(port::dram_data), this, on_read<uint8_t, &Gf1::read_dram>);
}

template <typename Value, void (Gf1::*write)(Value)>
void Gf1::on_write(void* context, Value value) {
  Gf1& gf1 = *static_cast<Gf1*>(context);
  if (gf1.frame_due()) [[unlikely]] {
    return render_then_write<Value, write>(gf1, value);
  }
  (gf1.*write)(value);
}

template <typename Value, void (Gf1::*write)(Value)>
void Gf1::render_then_write(Gf1& gf1, Value value) {
  gf1.sync();
  (gf1.*write)(value);
}

template <typename Value, Value (Gf1::*read)()>
Value Gf1::on_read(void* context) {
  Gf1& gf1 = *static_cast<Gf1*>(context);
  if (gf1.frame_due()) [[unlikely]] {
    return render_then_read<Value, read>(gf1);
  }
  return (gf1.*read)();
}

template <typename Value, Value (Gf1::*read)()>
Value Gf1::render_then_read(Gf1& gf1) {
  gf1.sync();
  return (gf1.*read)();
}

void Gf1::write_dram(uint8_t value) {
  const uint32_t address = dram_address_ & dram_address_mask;
  dram_[address] = value;
  if (address >= held_reads_.first && address <= held_reads_.last) {
    if (!held_reads_known_) {
      find_held_reads();
      if (address < held_reads_.first || address > held_reads_.last) return;
    }
    stale_voices_ |= held_voices_;  // one may rest on this byte
  }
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

// --- output -------------------------------------------------------------------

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
  if (t_ns < next_frame_ns_) return;
  const int64_t due = events_by(t_ns - run_origin_ns_, active_voices_, voice_service_hz);
  for (int64_t left = due - run_frames_; left > 0;) {
    const int frames = static_cast<int>(std::min<int64_t>(left, mix_block_frames));
    mix_frames(frames);
    run_frames_ += frames;
    left -= frames;
  }
  schedule_next_frame();
}

void Gf1::schedule_next_frame() {
  next_frame_ns_ =
      run_origin_ns_ + periodic_event_ns(run_frames_ + 1, active_voices_, voice_service_hz);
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
  seed_mix(mix, frames, held_left_, held_right_);
  const MixBlock block{mix, frames};
  for (uint32_t moving = moving_voices_; moving != 0; moving &= moving - 1) {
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
  schedule_next_frame();
}

int Gf1::voices_running() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.begin() + active_voices_,
                                        [](const Voice& voice) { return !voice.stopped(); }));
}

// --- registers ----------------------------------------------------------------

void Gf1::write_data_low(uint8_t value) {
  // A 16-bit register takes the value when its high byte follows.
  data_low_ = value;
}

void Gf1::write_data_16(uint16_t value) {
  write_data_low(static_cast<uint8_t>(value));
  data_writers_[register_select_](*this, value);
}

void Gf1::write_data_high(uint8_t value) {
  data_writers_[register_select_](*this, static_cast<uint16_t>(in_high_byte(value) | data_low_));
}

template <uint8_t number>
void Gf1::write_data_word(Gf1& gf1, uint16_t word) {
  if constexpr (is_16_bit(number)) {
    gf1.write_register_16(number, word);
  } else {
    gf1.write_register_8(number, static_cast<uint8_t>(word >> 8));
  }
}

template <size_t... numbers>
constexpr std::array<Gf1::DataWriter, sizeof...(numbers)> Gf1::data_writer_table(
    std::index_sequence<numbers...>) {
  return {&write_data_word<static_cast<uint8_t>(numbers)>...};
}

const std::array<Gf1::DataWriter, Gf1::register_numbers> Gf1::data_writers_ =
    data_writer_table(std::make_index_sequence<register_numbers>());

uint16_t Gf1::read_data(bool high_byte) {
  // Reading has side effects (the IRQ source) only where the value is.
  const uint8_t number = register_read(register_select_);
  return read_register(number, high_byte || is_16_bit(number));
}

inline void Gf1::write_register_8(uint8_t number, uint8_t value) {
  Voice& voice = selected();
  if (shapes_rest(number)) stale_voices_ |= 1u << voice_select_;
  switch (number) {
    case reg::voice_control:
      voice.control = control_written(value);
      break;
    case reg::ramp_rate:
      voice.ramp_rate = value;
      break;
    case reg::ramp_start:
      voice.ramp_start = value;
      break;
    case reg::ramp_end:
      voice.ramp_end = value;
      break;
    case reg::pan:
      voice.pan = value & pan_mask;
      break;
    case reg::ramp_control:
      voice.ramp_control = control_written(value);
      if (voice.ramping()) voice.restart_ramp_interval();
      break;
    case reg::active_voices:
      set_active_voices(std::max(min_active_voices, (value & active_voices_mask) + 1));
      break;
    case reg::dma_control:
      dma_control_ = value;
      break;
    case reg::dram_address_high:
      dram_address_ =
          (dram_address_ & low_word) |
          (static_cast<uint32_t>(value & dram_address_high_mask) << dram_address_high_shift);
      break;
    case reg::timer_control:
      timer_control_ = value;
      break;
    case reg::timer_1_count:
    case reg::timer_2_count:
      timer_counts_[number - reg::timer_1_count] = value;
      break;
    case reg::sampling_frequency:
      sampling_frequency_ = value;
      break;
    case reg::sampling_control:
      sampling_control_ = value;
      break;
    case reg::reset:
      write_reset(value);
      break;
    default:
      break;  // registers the card does not have
  }
}

inline void Gf1::write_register_16(uint8_t number, uint16_t value) {
  Voice& voice = selected();
  if (shapes_rest(number)) stale_voices_ |= 1u << voice_select_;
  switch (number) {
    case reg::frequency_control:
      voice.frequency_control = value;
      break;
    case reg::start_high:
      voice.loop_start = with_high_word(voice.loop_start, value);
      break;
    case reg::start_low:
      voice.loop_start = with_low_word(voice.loop_start, value & boundary_low_mask);
      break;
    case reg::end_high:
      voice.end = with_high_word(voice.end, value);
      break;
    case reg::end_low:
      voice.end = with_low_word(voice.end, value & boundary_low_mask);
      break;
    case reg::current_volume:
      voice.volume = value >> 4;
      break;
    case reg::position_high:
      voice.position = with_high_word(voice.position, value);
      break;
    case reg::position_low:
      voice.position = with_low_word(voice.position, value);
      break;
    case reg::dma_address:
      dma_address_ = value;
      break;
    case reg::dram_address_low:
      dram_address_ = with_low_word(dram_address_, value);
      break;
    default:
      break;
  }
}

uint16_t Gf1::read_register(uint8_t number, bool with_side_effects) {
  const Voice& voice = selected();
  switch (number) {
    case reg::voice_control:
      return in_high_byte(voice.control);
    case reg::frequency_control:
      return voice.frequency_control;
    case reg::start_high:
      return high_word(voice.loop_start);
    case reg::start_low:
      return low_word_of(voice.loop_start);
    case reg::end_high:
      return high_word(voice.end);
    case reg::end_low:
      return low_word_of(voice.end);
    case reg::ramp_rate:
      return in_high_byte(voice.ramp_rate);
    case reg::ramp_start:
      return in_high_byte(voice.ramp_start);
    case reg::ramp_end:
      return in_high_byte(voice.ramp_end);
    case reg::current_volume:
      return static_cast<uint16_t>(voice.volume << 4);
    case reg::position_high:
      return high_word(voice.position);
    case reg::position_low:
      return low_word_of(voice.position);
    case reg::pan:
      return in_high_byte(voice.pan);
    case reg::ramp_control:
      return in_high_byte(voice.ramp_control);
    case reg::active_voices:
    case reg::active_voices + reg::read_offset:
      return in_high_byte(static_cast<uint8_t>(active_voices_fixed_bits | (active_voices_ - 1)));
    case reg::irq_source:
      return in_high_byte(with_side_effects ? take_irq_source() : irq_source_none);
    case reg::dma_control:
      // No DMA transfers: never a terminal count to report.
      return in_high_byte(static_cast<uint8_t>(dma_control_ & ~dma_terminal_count));
    case reg::sampling_control:
      return in_high_byte(static_cast<uint8_t>(sampling_control_ & ~sampling_irq_pending));
    case reg::dram_address_low:
      return low_word_of(dram_address_);
    case reg::dram_address_high:
      return in_high_byte(static_cast<uint8_t>(dram_address_ >> dram_address_high_shift));
    case reg::reset:
      return in_high_byte(reset_);
    default:
      return 0;
  }
}

void Gf1::write_reset(uint8_t value) {
  auto reset = static_cast<uint8_t>(value & all_reset_bits);
  // Going into or out of reset clears the DAC and IRQ enables.
  if ((value ^ reset_) & reset_bit::run) reset &= reset_bit::run;
  reset_ = reset;
  if (reset_ & reset_bit::run) return;
  stale_voices_ = all_voices;
  // Held in reset: every voice and ramp stops, silent and centred.
  for (Voice& voice : voices_) {
    voice.control = control::stopped | control::stop;
    voice.ramp_control = control::stopped | control::stop;
    voice.volume = 0;
    voice.pan = centre_pan;
  }
}

uint8_t Gf1::irq_status() const {
  uint8_t status = 0;
  for (const Voice& voice : voices_) {
    if (voice.control & control::irq_pending) status |= irq_status_bit::wavetable;
    if (voice.ramp_control & control::irq_pending) status |= irq_status_bit::volume_ramp;
  }
  return status;
}

uint8_t Gf1::take_irq_source() {
  for (int number = 0; number < voice_count; ++number) {
    Voice& voice = voices_[number];
    const bool wave = voice.control & control::irq_pending;
    const bool ramp = voice.ramp_control & control::irq_pending;
    if (!wave && !ramp) continue;
    voice.control &= static_cast<uint8_t>(~control::irq_pending);
    voice.ramp_control &= static_cast<uint8_t>(~control::irq_pending);
    uint8_t source = irq_source_none | static_cast<uint8_t>(number);
    if (wave) source &= static_cast<uint8_t>(~irq_source_no_wave);
    if (ramp) source &= static_cast<uint8_t>(~irq_source_no_ramp);
    return source;
  }
  return irq_source_none;
}

}  // namespace pc
