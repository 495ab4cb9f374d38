// The card's ports and its register file: how an access decodes into a
// register, and what each register holds and reads back as.
#include <algorithm>

#include "pc/gf1/byte_run.h"
#include "pc/gf1/gf1.h"
#include "pc/gf1/volume_law.h"

namespace pc {

using namespace gf1;

namespace {

constexpr uint8_t all_reset_bits = reset_bit::run | reset_bit::dac_enable | reset_bit::irq_enable;
constexpr uint8_t centre_pan = 7;
constexpr uint32_t low_word = 0xFFFF;
// With the low register's 16 bits this keeps an address to 20 bits, at most 0xFFFFF, so the byte
// accesses below index the 1 MB of DRAM without a further check.
constexpr uint8_t dram_address_high_mask = 0x0F;
constexpr uint8_t dma_terminal_count = 0x40;    // read of 41h: a DMA transfer ended
constexpr uint8_t sampling_irq_pending = 0x40;  // read of 49h
// Works as a mask only while the number of pan positions is a power of two.
constexpr uint8_t pan_mask = pan_positions - 1;

// Decides two things: whether a write takes the whole word or just its high byte, and whether a
// read of the low data port counts as a read of the value. A register listed here needs its case
// in write_register_16, one left out needs it in write_register_8; otherwise the write falls into
// the default case and is lost.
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

// The DRAM address registers: what they hold bears on no frame, so a write
// of one (an upload writes both before every byte) needs no output first.
constexpr bool is_address_latch(uint8_t number) {
  return number == reg::dram_address_low || number == reg::dram_address_high;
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
  // The upper bound leaves the active voices register out of the mapping, so read_register lists
  // that one under both numbers. Numbers below the offset pass through, so a voice register also
  // reads back at its plain write number.
  return number >= reg::read_offset && number < reg::read_offset + reg::active_voices
             ? static_cast<uint8_t>(number - reg::read_offset)
             : number;
}

// A write to voice control or ramp control: bit 1 stops (and so sets the
// stopped status), the pending flag is the chip's to set, except that
// writing IRQ enable and pending together sets it.
uint8_t control_written(uint8_t value) {
  // The pending flag is dropped first and put back only for the enable-and-pending pair, so a
  // write with enable alone clears an interrupt that was waiting. Without the stop bit, the
  // stopped status is kept just as written.
  auto control = static_cast<uint8_t>(value & ~control::irq_pending);
  if (value & control::stop) control |= control::stopped;
  constexpr uint8_t enable_and_pending = control::irq_enable | control::irq_pending;
  if ((value & enable_and_pending) == enable_and_pending) control |= control::irq_pending;
  return control;
}

uint32_t with_high_word(uint32_t address, uint16_t value) {
  return (address & low_word) | (static_cast<uint32_t>(value & address_high_mask) << 16);
}
// For example, 0x00051234 with the value 0xABCD becomes 0x0005ABCD. Each half is replaced alone,
// so between a program's two writes the address is a mix of old and new.
uint32_t with_low_word(uint32_t address, uint16_t value) {
  return (address & ~low_word) | value;
}
uint16_t high_word(uint32_t address) {
  return static_cast<uint16_t>((address >> 16) & address_high_mask);
}
uint16_t low_word_of(uint32_t address) {
  return static_cast<uint16_t>(address & low_word);
}
// 8-bit registers travel in the upper half of the data word: 0x12 reads back as 0x1200, and a low
// byte read of one gives 0.
uint16_t in_high_byte(uint8_t value) {
  return static_cast<uint16_t>(value << 8);
}

}  // namespace

// --- ports --------------------------------------------------------------------

constexpr std::array<Gf1::PortHandlers, Gf1::port_count> Gf1::port_table() {
  // Mix control takes the rendering write because the mixer looks at it for every block, so frames
  // already due must still see the old value. The data and DRAM ports render for themselves, and
  // later, once it is known whether the access matters. Every read renders first, as rendering
  // moves positions and volumes and may raise interrupt flags.
  return {{
      {.offset = port::mix_control, .write = on_write<uint8_t, &Gf1::write_mix_control>},
      {.offset = port::irq_status, .read = on_read<uint8_t, &Gf1::read_irq_status>},
      {.offset = port::voice_select,
       .read = on_read<uint8_t, &Gf1::read_voice_select>,
       .write = on_own_write<uint8_t, &Gf1::write_voice_select>},
      {.offset = port::register_select,
       .read = on_read<uint8_t, &Gf1::read_register_select>,
       .write = on_own_write<uint8_t, &Gf1::write_register_select>},
      {.offset = port::data_low,
       .read = on_read<uint8_t, &Gf1::read_data_low>,
       .write = on_own_write<uint8_t, &Gf1::write_data_low>,
       .read16 = on_read<uint16_t, &Gf1::read_data_16>,
       .write16 = on_own_write<uint16_t, &Gf1::write_data_16>},
      {.offset = port::data_high,
       .read = on_read<uint8_t, &Gf1::read_data_high>,
       .write = on_own_write<uint8_t, &Gf1::write_data_high>},
      {.offset = port::dram_data,
       .read = on_read<uint8_t, &Gf1::read_dram>,
       .write = on_own_write<uint8_t, &Gf1::write_dram>},
  }};
}

// The extra bytes past the end of DRAM are for the mixer's wide reads; no port address reaches
// them. The bus is given this object's address as the handlers' context, so the card must stay in
// place while the bus can call it.
Gf1::Gf1(Bus& bus, const Clock& clock, uint16_t base_port, Tap tap)
    : clock_(clock), base_port_(base_port), tap_(tap), dram_(dram_bytes + byte_run_slack) {
  // Comes before the handlers are registered, because they compare the clock with the next frame's
  // time and rendering appends to the first run, both set up here.
  start_output();
  static constexpr std::array<PortHandlers, port_count> ports = port_table();
  for (const PortHandlers& handlers : ports) {
    const auto at = static_cast<uint16_t>(base_port + handlers.offset);
    if (handlers.read) bus.on_read(at, this, handlers.read);
    if (handlers.write) bus.on_write(at, this, handlers.write);
    if (handlers.read16) bus.on_read16(at, this, handlers.read16);
    if (handlers.write16) bus.on_write16(at, this, handlers.write16);
  }
}

template <typename Value, void (Gf1::*write)(Value)>
void Gf1::on_write(void* context, Value value) {
  Gf1& gf1 = *static_cast<Gf1*>(context);
  // On the quick path the clock is compared once and the write made directly. When a frame is due,
  // the frames up to now are mixed from the state before the write, then the write is made.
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

// A handler used with this must bring the output up to date itself before it changes anything the
// mix reads.
template <typename Value, void (Gf1::*write)(Value)>
void Gf1::on_own_write(void* context, Value value) {
  (static_cast<Gf1*>(context)->*write)(value);
}

void Gf1::render_if_due() {
  if (frame_due()) [[unlikely]] {
    sync();
  }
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
  // The usual byte of an upload: no frame that waits to be rendered reads
  // it, nor does a voice at rest.
  const uint32_t address = dram_address();
  // The pending range means something only while a frame is due, and until it has been found any
  // address counts as inside it. The first write after a frame falls due therefore takes the slow
  // path, which finds the range for the writes that follow.
  const bool read_by_pending =
      frame_due() && (!pending_reads_known_ || in_range(pending_reads_, address));
  if (read_by_pending || in_range(held_reads_, address)) [[unlikely]] {
    return write_read_dram(address, value);
  }
  dram_[address] = value;
}

void Gf1::write_read_dram(uint32_t address, uint8_t value) {
  // The order matters: frames already due are rendered with the old byte, then the new one is
  // stored, and only then are the voices at rest marked to be looked at again, so that they pick
  // up the new value.
  if (frame_due()) {
    if (!pending_reads_known_) find_pending_reads();
    if (in_range(pending_reads_, address)) sync();
  }
  dram_[address] = value;
  note_dram_write(address);
}

void Gf1::find_pending_reads() {
  constexpr uint8_t running = reset_bit::run | reset_bit::dac_enable;
  if ((reset_ & running) != running) {
    // First above last is the empty range: no address is both at least the top of memory and at
    // most 0, so uploads to a chip that is not running never force a render.
    pending_reads_ = {dram_address_mask, 0};  // the chip's frames are silence
  } else if (stale_voices_ != 0 || moving_voices_ != 0) {
    // A moving voice may reach any byte, and for a stale one it is not yet settled whether it
    // rests, so the whole memory counts. The held voices' range is used only when nothing is
    // stale, since the set of held voices is current only then.
    pending_reads_ = {0, dram_address_mask};
  } else {
    // Voices that all rest add what the bytes they rest on hold.
    if (!held_reads_known_) find_held_reads();
    pending_reads_ = held_reads_;
  }
  pending_reads_known_ = true;
}

// Does not render, so it tells the state as of the last rendered frame.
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
  // The low latch keeps its byte afterwards: a word write of 0x1234 followed by a high byte write
  // of 0x56 hands the register 0x5634.
  data_writers_[register_select_](*this, value);
}

void Gf1::write_data_high(uint8_t value) {
  data_writers_[register_select_](*this, static_cast<uint16_t>(in_high_byte(value) | data_low_));
}

template <uint8_t number>
void Gf1::write_data_word(Gf1& gf1, uint16_t word) {
  // The number is a template argument, so both tests are settled at compile time. Rendering comes
  // before the register changes, so frames due up to now use the old value.
  if constexpr (!is_address_latch(number)) gf1.render_if_due();
  if constexpr (is_16_bit(number)) {
    gf1.write_register_16(number, word);
  } else {
    gf1.write_register_8(number, static_cast<uint8_t>(word >> 8));
  }
}

template <size_t... numbers>
constexpr std::array<Gf1::DataWriter, sizeof...(numbers)> Gf1::data_writer_table(
    std::index_sequence<numbers...>) {
  // Entry n writes register n. All 256 values of the 8-bit register select have an entry, so the
  // lookup needs no range check; numbers without a register end in a default case that does
  // nothing.
  return {&write_data_word<static_cast<uint8_t>(numbers)>...};
}

const std::array<Gf1::DataWriter, Gf1::register_numbers> Gf1::data_writers_ =
    data_writer_table(std::make_index_sequence<register_numbers>());

uint16_t Gf1::read_data(bool high_byte) {
  // Reading has side effects (the IRQ source) only where the value is.
  const uint8_t number = register_read(register_select_);
  // An 8-bit register's value is in the high byte, so a read of the low port alone must not use up
  // an interrupt source; a 16-bit access or the high port does.
  return read_register(number, high_byte || is_16_bit(number));
}

inline void Gf1::write_register_8(uint8_t number, uint8_t value) {
  Voice& voice = selected();
  // The next mix takes this voice's old share out of the held sums and works it out anew. Without
  // the mark, a voice at rest would go on adding its former value.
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
      // The new control must be stored first, as it decides whether the voice ramps.
      if (voice.ramping()) voice.restart_ramp_interval();
      break;
    case reg::active_voices:
      // The field holds the count less one: 19 gives 20 voices and 617400 / 20 = 30870 frames a
      // second. Smaller counts are raised to the minimum. The old run is closed at the present
      // time, which relies on the frames due having been rendered before this call.
      set_active_voices(std::max(min_active_voices, (value & active_voices_mask) + 1));
      break;
    case reg::dma_control:
      dma_control_ = value;
      break;
    case reg::dram_address_high:
      dram_address_high_ = static_cast<uint32_t>(value & dram_address_high_mask) << 16;
      break;
    case reg::timer_control:
      timer_control_ = value;
      break;
    case reg::timer_1_count:
    case reg::timer_2_count:
      // The two register numbers must be consecutive, as the difference is the index into an array
      // of two.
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
      // Bits outside the mask are dropped here, so they read back as 0; the position's low word
      // below keeps all its bits.
      voice.loop_start = with_low_word(voice.loop_start, value & boundary_low_mask);
      break;
    case reg::end_high:
      voice.end = with_high_word(voice.end, value);
      break;
    case reg::end_low:
      voice.end = with_low_word(voice.end, value & boundary_low_mask);
      break;
    case reg::current_volume:
      // The volume sits in the upper 12 bits: 0xABCD is stored as 0xABC and reads back as 0xABC0.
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
      dram_address_low_ = value;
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
      // Taking the source clears that voice's flags, so it happens only when the caller really
      // reads the value.
      return in_high_byte(with_side_effects ? take_irq_source() : irq_source_none);
    case reg::dma_control:
      // No DMA transfers: never a terminal count to report.
      return in_high_byte(static_cast<uint8_t>(dma_control_ & ~dma_terminal_count));
    case reg::sampling_control:
      return in_high_byte(static_cast<uint8_t>(sampling_control_ & ~sampling_irq_pending));
    case reg::dram_address_low:
      return static_cast<uint16_t>(dram_address_low_);
    case reg::dram_address_high:
      return in_high_byte(static_cast<uint8_t>(dram_address_high_ >> 16));
    case reg::reset:
      return in_high_byte(reset_);
    default:
      return 0;
  }
}

void Gf1::write_reset(uint8_t value) {
  // The run bit is compared with the stored register before that is replaced. From reset, writing
  // all three bits leaves only run set; the same write again leaves run unchanged and lets the two
  // enables through, and only then does the mixer produce sound.
  auto reset = static_cast<uint8_t>(value & all_reset_bits);
  // Going into or out of reset clears the DAC and IRQ enables.
  if ((value ^ reset_) & reset_bit::run) reset &= reset_bit::run;
  reset_ = reset;
  if (reset_ & reset_bit::run) return;
  // The voices are changed below without passing through the register writers, so their marks are
  // set here for all of them.
  stale_voices_ = all_voices;
  // Held in reset: every voice and ramp stops, silent and centred.
  for (Voice& voice : voices_) {
    // Writing the whole control also clears any pending interrupt. Position, loop bounds,
    // frequency and ramp settings are kept.
    voice.control = control::stopped | control::stop;
    voice.ramp_control = control::stopped | control::stop;
    voice.volume = 0;
    voice.pan = centre_pan;
  }
}

uint8_t Gf1::irq_status() const {
  uint8_t status = 0;
  // Looks at every voice, active or not, and clears nothing; the flags go when the source register
  // is read or the controls are rewritten.
  for (const Voice& voice : voices_) {
    if (voice.control & control::irq_pending) status |= irq_status_bit::wavetable;
    if (voice.ramp_control & control::irq_pending) status |= irq_status_bit::volume_ramp;
  }
  return status;
}

uint8_t Gf1::take_irq_source() {
  // The lowest numbered voice with a flag is reported first. Each read clears and reports both of
  // that voice's flags together, so a handler reads until it gets the value for none.
  for (int number = 0; number < voice_count; ++number) {
    Voice& voice = voices_[number];
    const bool wave = voice.control & control::irq_pending;
    const bool ramp = voice.ramp_control & control::irq_pending;
    if (!wave && !ramp) continue;
    voice.control &= static_cast<uint8_t>(~control::irq_pending);
    voice.ramp_control &= static_cast<uint8_t>(~control::irq_pending);
    uint8_t source = irq_source_none | static_cast<uint8_t>(number);
    // These bits are active low: a cleared bit says that the voice has that kind of interrupt. For
    // voice 5 with just a wave interrupt, the number 5 is put in and only the no-wave bit is
    // cleared.
    if (wave) source &= static_cast<uint8_t>(~irq_source_no_wave);
    if (ramp) source &= static_cast<uint8_t>(~irq_source_no_ramp);
    return source;
  }
  return irq_source_none;
}

}  // namespace pc
