// The Gravis UltraSound's GF1 synthesiser at the register level: its ports
// relative to the card's base, 32 voices, volume ramps, 1 MB of DRAM and the
// mixer that turns the active voices into the card's line output.
//
// The card renders lazily: before any port access that the output depends
// on takes effect (a read, a register the mix reads, a DRAM byte a waiting
// frame may read), and when the machine asks, it produces its output frames
// up to the clock's "now"; frames rendered later from the same state are
// the same frames. Frame k after the active-voice count was last set at
// time T lies at T + k x N / 617400 s (in whole nanoseconds), so a run is
// sample-exact and nothing drifts. Only voices that move or ramp cost mixing
// time; a stopped voice adds the one value it points at.
//
// What leaves the card is its line output: the DAC's signal through the
// output stage's coupling capacitor (pc/gf1/line_output.h), so no DC reaches
// the host. Tests of the synthesiser itself can take the DAC's signal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "pc/audio_block.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/gf1/gf1_registers.h"
#include "pc/gf1/line_output.h"
#include "pc/gf1/voice.h"
#include "pc/zeroed_bytes.h"

namespace pc {

class Gf1 {
 public:
  // Where the output is taken: after the output stage, or at the DAC.
  enum class Tap { line_output, dac };

  Gf1(Bus& bus, const Clock& clock, uint16_t base_port, Tap tap = Tap::line_output);
  Gf1(const Gf1&) = delete;
  Gf1& operator=(const Gf1&) = delete;

  // Renders the output frames due by `t_ns`.
  void render_to(int64_t t_ns);
  // Renders to `t_ns` and hands over the output since the last call, one
  // block per output rate. The blocks stay valid until the next call.
  std::span<const AudioBlock> take_output(int64_t t_ns);

  int active_voices() const { return active_voices_; }
  // Frames a second: 617400 / active voices.
  double output_rate_hz() const {
    return static_cast<double>(gf1::voice_service_hz) / active_voices_;
  }
  // Whether the mix control register lets the card's sound out.
  bool line_output() const { return !(mix_control_ & gf1::mix_bit::line_out_off); }
  // Active voices that are not stopped.
  int voices_running() const;
  uint8_t dram_byte(uint32_t address) const { return dram_[address & gf1::dram_address_mask]; }
  const gf1::Voice& voice(int number) const { return voices_[number]; }
  uint16_t base_port() const { return base_port_; }

 private:
  // Growing a run's samples leaves the new ones as they are: the mixer
  // writes every one of them at once.
  template <typename T>
  struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = UninitialisedAllocator<U>;
    };
    template <typename U>
    void construct(U* place) noexcept {
      ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
      ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
  };
  struct OutputRun {
    int voices = 0;
    int64_t end_ns = 0;
    std::vector<int16_t, UninitialisedAllocator<int16_t>> samples;
  };

  // One port of the card: its offset from the base and its handlers, the
  // quick form (plain functions with the card as their context), as a sample
  // upload is five accesses a byte. Null where the port has no such access.
  struct PortHandlers {
    uint16_t offset;
    Bus::QuickRead8 read = nullptr;
    Bus::QuickWrite8 write = nullptr;
    Bus::QuickRead16 read16 = nullptr;
    Bus::QuickWrite16 write16 = nullptr;
  };
  static constexpr size_t port_count = 7;
  static constexpr std::array<PortHandlers, port_count> port_table();

  void sync() { render_to(clock_.now_ns()); }
  // Whether a frame has fallen due since the last render.
  bool frame_due() const { return clock_.now_ns() >= next_frame_.ns(); }
  // The port handlers that render the output up to the access, then make
  // it. Most accesses come before the next frame is due; they take the
  // access's own path and no more, and the render is a jump away.
  template <typename Value, void (Gf1::*write)(Value)>
  static void on_write(void* context, Value value);
  template <typename Value, void (Gf1::*write)(Value)>
  [[gnu::noinline]] static void render_then_write(Gf1& gf1, Value value);
  // The writes of the latches the mix never reads (voice and register
  // select, the data port's low byte) and of the ports whose writes decide
  // for themselves (a data register, a DRAM byte): the access and no more.
  template <typename Value, void (Gf1::*write)(Value)>
  static void on_own_write(void* context, Value value);
  void render_if_due();
  // A DRAM write that the frames due and not yet rendered, or a voice at
  // rest, may read: those frames are rendered first.
  [[gnu::noinline]] void write_read_dram(uint32_t address, uint8_t value);
  static bool in_range(gf1::DramRange range, uint32_t address) {
    return address >= range.first && address <= range.last;
  }
  // Finds the DRAM that frames due and not yet rendered may read, so that
  // a write of a byte there renders them first.
  void find_pending_reads();
  template <typename Value, Value (Gf1::*read)()>
  static Value on_read(void* context);
  template <typename Value, Value (Gf1::*read)()>
  [[gnu::noinline]] static Value render_then_read(Gf1& gf1);
  // The first output run, at the active voices of power-on.
  void start_output();
  // Output already handed over makes way for more (kept until then so that
  // the blocks stay valid).
  void drop_handed_over();
  // The current run's frames since the last call go through the output
  // stage (in one go as they are handed over, so that it works on long
  // stretches).
  void couple_pending();
  void mix_frames(int frames);
  // The DAC's signal for `frames` frames.
  void mix_dac(int16_t* out, int frames);
  // Brings the sums of the voices at rest up to date.
  void note_held_voices();
  // A write of card memory: a voice at rest may read the byte, and then
  // what it adds is looked at again.
  void note_dram_write(uint32_t address) {
    if (in_range(held_reads_, address)) held_byte_written(address);
  }
  void held_byte_written(uint32_t address);
  // Finds the bytes the voices at rest read.
  void find_held_reads();
  // Notes when the first frame of a run falls due (the run's frames are
  // counted from its origin).
  void schedule_first_frame();

  // What the ports do.
  void write_mix_control(uint8_t value) { mix_control_ = value; }
  void write_voice_select(uint8_t value) { voice_select_ = value & (gf1::voice_count - 1); }
  uint8_t read_voice_select() { return voice_select_; }
  void write_register_select(uint8_t value) { register_select_ = value; }
  uint8_t read_register_select() { return register_select_; }
  void write_data_low(uint8_t value);
  void write_dram(uint8_t value);
  uint8_t read_dram() { return dram_[dram_address()]; }
  void write_data_high(uint8_t value);
  void write_data_16(uint16_t value);
  uint16_t read_data(bool high_byte);
  uint8_t read_data_low() { return static_cast<uint8_t>(read_data(false)); }
  uint8_t read_data_high() { return static_cast<uint8_t>(read_data(true) >> 8); }
  uint16_t read_data_16() { return read_data(true); }
  uint8_t read_irq_status() { return irq_status(); }
  // A write of the data port completes the selected register: a 16-bit one
  // takes the word, an 8-bit one its high byte. Each register number has
  // its own writer, in which the register's case is all that is left of
  // these two, so a write finds its register in one look at a table.
  using DataWriter = void (*)(Gf1& gf1, uint16_t word);
  static constexpr size_t register_numbers = 256;
  template <uint8_t number>
  static void write_data_word(Gf1& gf1, uint16_t word);
  template <size_t... numbers>
  static constexpr std::array<DataWriter, sizeof...(numbers)> data_writer_table(
      std::index_sequence<numbers...>);
  static const std::array<DataWriter, register_numbers> data_writers_;
  [[gnu::always_inline]] void write_register_8(uint8_t number, uint8_t value);
  [[gnu::always_inline]] void write_register_16(uint8_t number, uint16_t value);
  uint16_t read_register(uint8_t number, bool with_side_effects);
  void write_reset(uint8_t value);
  void set_active_voices(int voices);
  uint8_t irq_status() const;
  uint8_t take_irq_source();
  gf1::Voice& selected() { return voices_[voice_select_]; }

  static constexpr uint32_t all_voices = ~0u;

  const Clock& clock_;
  uint16_t base_port_;
  Tap tap_;
  gf1::LineOutput line_output_{gf1::min_active_voices};
  size_t coupled_samples_ = 0;  // of the current run, through the output stage
  std::array<gf1::Voice, gf1::voice_count> voices_{};
  ZeroedBytes dram_;
  uint8_t voice_select_ = 0;
  uint8_t register_select_ = 0;
  uint8_t data_low_ = 0;
  // The DRAM address as its two registers (43h, 44h), each stored whole and
  // read on its own: an upload writes both before every byte, and the byte's
  // write then takes each straight from its store (a 32-bit address written
  // in halves, or two halves read as one, waits until both stores have
  // reached the cache).
  uint32_t dram_address_low_ = 0;   // bits 15-0
  uint32_t dram_address_high_ = 0;  // bits 19-16, in place
  uint32_t dram_address() const { return dram_address_high_ | dram_address_low_; }
  uint8_t mix_control_ = gf1::mix_control_at_power_on;
  uint8_t reset_ = 0;
  uint8_t dma_control_ = 0;
  uint16_t dma_address_ = 0;
  uint8_t timer_control_ = 0;
  uint8_t timer_counts_[2] = {};
  uint8_t sampling_frequency_ = 0;
  uint8_t sampling_control_ = 0;
  int active_voices_ = gf1::min_active_voices;

  // Output since the last hand-over: the current run (at the current rate)
  // is the last of `runs_used_`.
  int64_t run_origin_ns_ = 0;
  int64_t run_frames_ = 0;     // frames rendered since the origin
  PeriodicEvents next_frame_;  // the frame after those rendered
  std::vector<OutputRun> runs_;
  size_t runs_used_ = 0;
  bool handed_over_ = false;
  std::vector<AudioBlock> blocks_;
  // A block's stereo accumulators: they start at what the voices at rest
  // add, and the moving voices are mixed into them.
  std::vector<int32_t> mix_;
  // What the voices at rest (neither moving nor ramping) add to every
  // frame, each and together, and the voices mixed frame by frame. A voice
  // is looked at again when its registers are written, when it comes to
  // rest, or (at rest) when DRAM is written.
  uint32_t stale_voices_ = ~0u;
  uint32_t held_voices_ = 0;
  uint32_t moving_voices_ = 0;
  std::array<int32_t, gf1::voice_count> voice_held_left_{};
  std::array<int32_t, gf1::voice_count> voice_held_right_{};
  int32_t held_left_ = 0;
  int32_t held_right_ = 0;
  gf1::DramRange held_reads_{0, gf1::dram_address_mask};  // what they read
  bool held_reads_known_ = false;                         // else the range is the whole memory
  // While frames are due and not yet rendered, what they may read: found at
  // the first DRAM write then and forgotten when they are rendered. Until
  // then what the mix reads stays as it is, as every write that would
  // change it renders them first.
  gf1::DramRange pending_reads_{0, gf1::dram_address_mask};
  bool pending_reads_known_ = false;
};

}  // namespace pc
