// The sound card through its ports, as a program drives it.
#include "pc/gf1/gf1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pc/gf1/byte_run.h"
#include "pc/gf1/volume_law.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint16_t base = 0x220;
namespace port = pc::gf1::port;
namespace reg = pc::gf1::reg;

// A card on a bus of its own, and what it has played so far.
// Heard at the DAC (the synthesiser itself) unless the line output is asked for.
struct Card {
  explicit Card(pc::Gf1::Tap tap = pc::Gf1::Tap::dac) : gf1(bus, clock, base, tap) {}
  pc::Bus bus;
  pc::Clock clock;
  pc::Gf1 gf1;
  int voices = pc::gf1::min_active_voices;
  int64_t origin_ns = 0;
  std::vector<int16_t> output;  // left, right
  std::vector<pc::AudioBlock> blocks;

  void out(uint16_t offset, uint8_t value) { bus.write8(base + offset, value); }
  uint8_t in(uint16_t offset) { return bus.read8(base + offset); }
  void select(int voice) { out(port::voice_select, static_cast<uint8_t>(voice)); }
  void set8(uint8_t number, uint8_t value) {
    out(port::register_select, number);
    out(port::data_high, value);
  }
  void set16(uint8_t number, uint16_t value) {
    out(port::register_select, number);
    bus.write16(base + port::data_low, value);
  }
  uint8_t get8(uint8_t number) {
    out(port::register_select, number);
    return in(port::data_high);
  }
  uint16_t get16(uint8_t number) {
    out(port::register_select, number);
    return bus.read16(base + port::data_low);
  }
  void poke(uint32_t address, uint8_t value) {
    set16(reg::dram_address_low, static_cast<uint16_t>(address));
    set8(reg::dram_address_high, static_cast<uint8_t>(address >> 16));
    out(port::dram_data, value);
  }
  uint8_t peek(uint32_t address) {
    set16(reg::dram_address_low, static_cast<uint16_t>(address));
    set8(reg::dram_address_high, static_cast<uint8_t>(address >> 16));
    return in(port::dram_data);
  }
  // A byte address (and a fraction of 1/512) into a register pair.
  void set_address(uint8_t high_register, uint32_t address, uint32_t fraction = 0) {
    const uint32_t value = address << 9 | fraction;
    set16(high_register, static_cast<uint16_t>(value >> 16));
    set16(static_cast<uint8_t>(high_register + 1), static_cast<uint16_t>(value));
  }
  uint32_t position() {
    const uint32_t high = get16(reg::position_high + reg::read_offset);
    const uint32_t low = get16(reg::position_low + reg::read_offset);
    return (high << 16 | low) >> 9;
  }
  // Running with its DACs, the line output on and `count` active voices.
  void start(int count) {
    set8(reg::reset, 0x00);
    set8(reg::reset, 0x01);
    set8(reg::reset, 0x07);
    out(port::mix_control, 0x01);
    set8(reg::active_voices, static_cast<uint8_t>(0xC0 | (count - 1)));
    voices = count;
    origin_ns = clock.now_ns();
  }
  int64_t frame_time(int64_t frame) const {
    return origin_ns + pc::periodic_event_ns(frame, voices, pc::gf1::voice_service_hz);
  }
  // Lets time run to output frame `frame` and collects what was played.
  void run_to_frame(int64_t frame) { run_to(frame_time(frame)); }
  void run_to(int64_t t_ns) {
    clock.advance_to(t_ns);
    for (const pc::AudioBlock& block : gf1.take_output(clock.now_ns())) {
      output.insert(output.end(), block.samples, block.samples + 2 * block.frames);
      blocks.push_back(block);
    }
  }
  size_t frames() const { return output.size() / 2; }
  int16_t left(size_t frame) const { return output[2 * frame]; }
  int16_t right(size_t frame) const { return output[2 * frame + 1]; }

  // A voice standing on one DRAM byte: it outputs that byte at its volume.
  void hold(int voice, uint32_t address, uint8_t byte, uint16_t volume, uint8_t pan) {
    poke(address, byte);
    poke(address + 1, byte);
    select(voice);
    set8(reg::voice_control, 0x03);
    set8(reg::ramp_control, 0x03);
    set_address(reg::position_high, address);
    set16(reg::current_volume, volume);
    set8(reg::pan, pan);
  }
  // A looping 8-bit voice over `bytes` at `address`, full volume, left.
  void play_loop(int voice, uint32_t address, const std::vector<int8_t>& bytes,
                 uint16_t frequency) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      poke(address + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
    }
    select(voice);
    set8(reg::voice_control, 0x03);
    set8(reg::ramp_control, 0x03);
    set_address(reg::start_high, address);
    set_address(reg::end_high, address + static_cast<uint32_t>(bytes.size()));
    set_address(reg::position_high, address);
    set16(reg::frequency_control, frequency);
    set16(reg::current_volume, 0xFFF0);
    set8(reg::pan, 0);
    set8(reg::voice_control, 0x08);
  }
};

std::vector<int8_t> sine_cycle(int length) {
  std::vector<int8_t> bytes(length);
  for (int i = 0; i < length; ++i) {
    bytes[i] = static_cast<int8_t>(std::lround(100 * std::sin(2 * M_PI * (i + 0.5) / length)));
  }
  return bytes;
}

// --- output rate --------------------------------------------------------------

TEST(Gf1Test, OutputRateFollowsTheActiveVoicesExactlyWithoutDrift) {
  struct Case {
    int voices;
    int64_t seconds;
    size_t frames;
  } cases[] = {{14, 1, 44100}, {20, 1, 30870}, {16, 2, 77175}, {32, 4, 77175}};
  for (const Case& c : cases) {
    Card card;
    card.start(c.voices);
    // In 1 ms steps, as register accesses would cut it: no frame lost or doubled.
    for (int64_t t = 0; t <= c.seconds * 1'000'000'000; t += 1'000'000) card.run_to(t);
    EXPECT_EQ(card.frames(), c.frames) << c.voices << " voices";
    EXPECT_EQ(card.gf1.output_rate_hz() * c.voices, 617400.0);
    ASSERT_FALSE(card.blocks.empty());
    EXPECT_EQ(card.blocks.back().rate_numerator, 617400);
    EXPECT_EQ(card.blocks.back().rate_denominator, c.voices);
  }
}

TEST(Gf1Test, ActiveVoicesBelowFourteenRunAsFourteenAndReadBack) {
  Card card;
  card.start(4);
  EXPECT_EQ(card.gf1.active_voices(), 14);
  EXPECT_EQ(card.get8(0x8E), 0xC0 | 13);
  card.set8(reg::active_voices, 0xD3);
  EXPECT_EQ(card.gf1.active_voices(), 20);
}

TEST(Gf1Test, ARateChangeStartsANewBlockAtTheTimeOfTheChange) {
  Card card;
  card.start(14);
  card.clock.advance_to(10'000'000);
  card.set8(reg::active_voices, 0xD3);
  card.run_to(20'000'000);
  ASSERT_EQ(card.blocks.size(), 2u);
  EXPECT_EQ(card.blocks[0].rate_denominator, 14);
  EXPECT_EQ(card.blocks[0].frames, 441u);
  EXPECT_EQ(card.blocks[0].end_ns, 10'000'000);
  EXPECT_EQ(card.blocks[1].rate_denominator, 20);
  EXPECT_EQ(card.blocks[1].frames, 308u);  // 10 ms at 30870 Hz
  EXPECT_EQ(card.blocks[1].end_ns, 20'000'000);
}

// --- pitch ----------------------------------------------------------------------

// Upward zero crossings of the left channel a second.
double measured_hz(const Card& card, size_t from, size_t frames, double rate_hz) {
  int crossings = 0;
  size_t first = 0;
  size_t last = 0;
  for (size_t i = from + 1; i < from + frames; ++i) {
    if (card.left(i - 1) < 0 && card.left(i) >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  return (crossings - 1) * rate_hz / static_cast<double>(last - first);
}

TEST(Gf1Test, AFrequencyValueMovesTheVoiceByValueOver1024SamplesAFrame) {
  // A 64-byte cycle of a sine, looped, at 20 voices (30870 frames a second).
  for (uint16_t frequency : {1024, 2048, 276, 138, 1094}) {
    Card card;
    card.start(20);
    card.play_loop(0, 0x1000, sine_cycle(64), frequency);
    card.run_to(1'000'000'000);
    const double expected = frequency / 1024.0 * 30870.0 / 64.0;
    EXPECT_NEAR(measured_hz(card, 0, card.frames(), 30870.0), expected, expected * 0.002)
        << "frequency value " << frequency;
  }
}

// Between two bytes a voice outputs the straight line from one to the other
// by the position's 9-bit fraction (in 16-bit units, rounded down), rising
// or falling, anywhere in memory: at the top, the byte after the last is the
// first.
TEST(Gf1Test, AVoiceInterpolatesBetweenNeighbouringBytes) {
  const std::vector<int8_t> bytes = {10, -7, 100, -128, 127, 0, -1, 55};
  for (const uint32_t address : {0x1000u, 0xFFFF8u}) {
    Card card;
    for (size_t i = 0; i < bytes.size(); ++i) {
      card.poke(address + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
    }
    card.poke(0, 0x40);  // what follows the top byte
    card.start(20);
    card.play_loop(0, address, bytes, 302);  // 151/512 of a byte a frame
    if (address > 0x80000) {
      card.set16(reg::end_high, 0x1FFF);  // play on to the end of memory, once
      card.set16(reg::end_low, 0xFFE0);
      card.set8(reg::voice_control, 0x00);
    }
    card.run_to_frame(30);
    for (int frame = 0; frame < 27; ++frame) {
      const uint32_t offset = static_cast<uint32_t>(frame) * 151;
      const uint32_t at = offset >> 9;
      const int32_t first = bytes[at] * 256;
      const int32_t second =
          (address + at + 1 == 0x100000 ? 0x40 : (at + 1 < bytes.size() ? bytes[at + 1] : 0)) * 256;
      const int32_t fraction = static_cast<int32_t>(offset & 511);
      const int32_t sample =
          first + static_cast<int32_t>(std::floor((second - first) * fraction / 512.0));
      const auto expected = static_cast<int16_t>((sample * 0xFF80) >> 16);
      ASSERT_EQ(card.left(static_cast<size_t>(frame)), expected)
          << std::hex << address << std::dec << " frame " << frame;
    }
  }
}

// The mixer's run of 8-bit frames (eight at a time where the processor can),
// against the interpolation written out frame by frame: runs of every length
// round a group of eight, fast and slow steps, both gains, and pairs up to
// the last byte of memory; added to the accumulators, or written over them
// on top of a base, the frames past the run left alone either way.
TEST(Gf1Test, ARunOfByteFramesAddsEachFramesInterpolatedSampleTimesItsGains) {
  std::vector<uint8_t> dram(pc::gf1::dram_bytes + pc::gf1::byte_run_slack, 0);
  uint32_t state = 99;
  for (uint8_t& byte : dram) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 23);
  }
  std::fill(dram.end() - pc::gf1::byte_run_slack, dram.end(), 0);
  struct RunCase {
    uint32_t position;
    uint32_t step;
    int32_t left_gain;
    int32_t right_gain;
  };
  const uint32_t top = (pc::gf1::dram_bytes - 2) << 9;
  for (const RunCase& run :
       {RunCase{0x1234 << 9 | 77, 302, 0xFF80, 0x1235}, RunCase{0x40000 << 9, 32767, 0, 0x8001},
        RunCase{0x80000 << 9 | 511, 1, 0x7FFF, 0xFF80}, RunCase{top - 20 * 37, 37, 0x3FF1, 0xFF7F},
        RunCase{0x2000 << 9 | 511, 1024, 0x8001, 0x3FF1},
        RunCase{0x3000 << 9 | 511, 1030, 0xFF7F, 0x0101},
        RunCase{top - 20 * 1024, 1024, 0x1235, 0x7FFF},
        RunCase{top - 20 * 32767, 32767, 0xFF80, 0x0101}}) {
    for (int frames = 0; frames <= 20; ++frames) {
      for (const bool writes : {false, true}) {
        const pc::gf1::ByteRun byte_run{dram.data(), run.position, run.step, run.left_gain,
                                        run.right_gain};
        const int32_t before = writes ? -7777 : 1000;
        const pc::gf1::Frame base =
            writes ? pc::gf1::Frame{1000, -2000} : pc::gf1::Frame{1000, 1000};
        std::vector<int32_t> stereo(2 * 20, before);
        const uint32_t end = writes ? pc::gf1::write_byte_run(byte_run, base, stereo.data(), frames)
                                    : pc::gf1::mix_byte_run(byte_run, stereo.data(), frames);
        EXPECT_EQ(end, run.position + static_cast<uint32_t>(frames) * run.step);
        for (int i = 0; i < 20; ++i) {
          int32_t left = before;
          int32_t right = before;
          if (i < frames) {
            left = base.left;
            right = base.right;
            const uint32_t position = run.position + static_cast<uint32_t>(i) * run.step;
            const int32_t first = static_cast<int8_t>(dram[position >> 9]) * 256;
            const int32_t second = static_cast<int8_t>(dram[(position >> 9) + 1]) * 256;
            const auto fraction = static_cast<int32_t>(position & 511);
            const int32_t sample =
                first + static_cast<int32_t>(std::floor((second - first) * fraction / 512.0));
            left += (sample * run.left_gain) >> 16;
            right += (sample * run.right_gain) >> 16;
          }
          ASSERT_EQ(stereo[2 * i], left) << std::hex << run.position << std::dec << " " << frames;
          ASSERT_EQ(stereo[2 * i + 1], right)
              << std::hex << run.position << std::dec << " " << frames;
        }
      }
    }
  }
}

// --- ends and loops -----------------------------------------------------------------

TEST(Gf1Test, AVoiceThatDoesNotLoopStopsAtItsEndAndHoldsThere) {
  Card card;
  card.start(20);
  card.play_loop(0, 0x2000, std::vector<int8_t>(100, 50), 1024);
  card.set8(reg::voice_control, 0x00);  // play once
  card.run_to_frame(99);
  EXPECT_EQ(card.get8(0x80) & 0x01, 0) << "still playing one frame before its end";
  card.run_to_frame(101);
  EXPECT_EQ(card.get8(0x80) & 0x01, 1);
  EXPECT_EQ(card.position(), 0x2000u + 100);
  EXPECT_EQ(card.gf1.voices_running(), 0);
}

TEST(Gf1Test, ALoopingVoiceGoesBackByItsOvershoot) {
  Card card;
  card.start(20);
  // 1.5 samples a frame through a 10-byte loop: positions stay in the loop.
  card.play_loop(0, 0x3000, std::vector<int8_t>(10, 20), 1536);
  for (int frame = 1; frame <= 200; ++frame) {
    card.run_to_frame(frame);
    const uint32_t at = card.position();
    ASSERT_GE(at, 0x3000u);
    ASSERT_LT(at, 0x300Au);
  }
  card.run_to_frame(0);
  EXPECT_EQ(card.get8(0x80) & 0x01, 0);
  EXPECT_EQ(card.gf1.voices_running(), 1);
}

TEST(Gf1Test, ABidirectionalLoopTurnsAtBothEnds) {
  Card card;
  card.start(20);
  card.play_loop(0, 0x4000, std::vector<int8_t>(8, 20), 1024);
  card.set8(reg::voice_control, 0x18);  // loop, bidirectional
  std::vector<uint32_t> positions;
  for (int frame = 1; frame <= 20; ++frame) {
    card.run_to_frame(frame);
    positions.push_back(card.position() - 0x4000);
  }
  const std::vector<uint32_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 7, 6,
                                          5, 4, 3, 2, 1, 0, 1, 2, 3, 4};
  EXPECT_EQ(positions, expected);
  EXPECT_FALSE(card.gf1.voice(0).control & 0x40) << "forwards again";
}

// --- volume and ramps ---------------------------------------------------------------

TEST(Gf1Test, TheVolumeLawIsLinearWithinEachOctave) {
  // A voice holding 40h (16384 in 16-bit units), panned full left.
  struct Case {
    uint16_t volume;
    int16_t left;
  } cases[] = {{0xFFF0, 16352}, {0xF000, 8192}, {0xF800, 12288}, {0xE000, 4096},
               {0xC000, 1024},  {0x8000, 64},   {0x0000, 0}};
  for (const Case& c : cases) {
    Card card;
    card.start(20);
    card.hold(0, 0x100, 0x40, c.volume, 0);
    card.run_to_frame(10);
    EXPECT_EQ(card.left(9), c.left) << std::hex << c.volume;
    EXPECT_EQ(card.right(9), 0);
  }
}

TEST(Gf1Test, PanTakesVolumeStepsOffTheFarSide) {
  struct Case {
    uint8_t pan;
    int16_t left;
    int16_t right;
  } cases[] = {{0, 8192, 0}, {15, 0, 8192}, {7, 6336, 5936}, {6, 6688, 5488}, {9, 5488, 6688}};
  for (const Case& c : cases) {
    Card card;
    card.start(20);
    card.hold(0, 0x100, 0x40, 0xF000, c.pan);
    card.run_to_frame(10);
    EXPECT_EQ(card.left(9), c.left) << "pan " << int{c.pan};
    EXPECT_EQ(card.right(9), c.right) << "pan " << int{c.pan};
  }
}

TEST(Gf1Test, RampsStepByTheirRateInTheirDirectionAndStopAtTheirEnd) {
  struct Case {
    uint8_t rate;
    uint8_t control;
    uint16_t from;
    int frames_to_end;
    int per_step;
    int frames_per_step;
  } cases[] = {
      {0x3F, 0x00, 0x1000, 57, 63, 1},   // up from 100h to F00h, 63 a frame
      {0x3F, 0x40, 0xF000, 57, -63, 1},  // down from F00h to 100h
      {0x7F, 0x00, 0x1000, 57 * 8, 63, 8},
      {0x81, 0x40, 0xF000, 3584 * 64, -1, 64},
  };
  for (const Case& c : cases) {
    Card card;
    card.start(20);
    card.hold(0, 0x100, 0x40, c.from, 0);
    card.set8(reg::ramp_rate, c.rate);
    card.set8(reg::ramp_start, 0x10);
    card.set8(reg::ramp_end, 0xF0);
    card.set8(reg::ramp_control, c.control);
    const int steps = 20;
    card.run_to_frame(steps * c.frames_per_step);
    EXPECT_EQ(card.get16(0x89) >> 4, (c.from >> 4) + steps * c.per_step) << std::hex << int{c.rate};
    EXPECT_EQ(card.get8(0x8D) & 0x01, 0);
    card.run_to_frame(c.frames_to_end);
    EXPECT_EQ(card.get16(0x89), c.per_step > 0 ? 0xF000 : 0x1000);
    EXPECT_EQ(card.get8(0x8D) & 0x01, 1) << "stopped at its end";
  }
}

// A ramp that bounces between its ends while the voice loops: each frame
// is the sample at the position times the gain of that frame's volume,
// against the steps written out here, through every turn of both.
TEST(Gf1Test, ARampingVoicesGainFollowsItsVolumeFrameByFrameThroughItsTurns) {
  Card card;
  card.start(20);
  const std::vector<int8_t> bytes = sine_cycle(37);
  const uint32_t address = 0x300;
  card.play_loop(0, address, bytes, 700);
  card.set16(reg::current_volume, 0x4000);
  card.set8(reg::ramp_rate, 0x3F);
  card.set8(reg::ramp_start, 0x40);
  card.set8(reg::ramp_end, 0xC0);
  card.set8(reg::ramp_control, 0x18);  // looping both ways, rising
  const int frames = 3000;
  card.run_to_frame(frames);
  ASSERT_GE(card.frames(), static_cast<size_t>(frames));
  uint32_t position = address << 9;
  const uint32_t loop_start = address << 9;
  const auto loop_end = static_cast<uint32_t>(address + bytes.size()) << 9;
  int volume = 0x400;
  int increment = 63;
  int turns = 0;
  for (int frame = 0; frame < frames; ++frame) {
    const uint32_t at = position >> 9;
    const int32_t first = static_cast<int8_t>(card.peek(at)) * 256;
    const int32_t second = static_cast<int8_t>(card.peek(at + 1)) * 256;
    const auto fraction = static_cast<int32_t>(position & 511);
    const int32_t sample =
        first + static_cast<int32_t>(std::floor((second - first) * fraction / 512.0));
    ASSERT_EQ(card.left(frame), (sample * pc::gf1::volume_gains[volume]) >> 16) << frame;
    ASSERT_EQ(card.right(frame), 0) << frame;
    position += 350;
    if (position >= loop_end) position = loop_start + (position - loop_end);
    volume += increment;
    if (volume >= 0xC00 || volume <= 0x400) {
      const int limit = volume >= 0xC00 ? 0xC00 : 0x400;
      volume = 2 * limit - volume;
      increment = -increment;
      ++turns;
    }
  }
  EXPECT_GT(turns, 50);
}

TEST(Gf1Test, ARegisterWriteLandsOnTheFrameAfterItsTime) {
  Card card;
  card.start(20);
  card.hold(0, 0x100, 0x40, 0xF000, 0);
  card.clock.advance_to(card.frame_time(100) + 1);
  card.select(0);
  card.set16(reg::current_volume, 0xE000);
  card.run_to_frame(200);
  EXPECT_EQ(card.left(99), 8192);  // the 100th frame was out before the write
  EXPECT_EQ(card.left(100), 4096);
}

TEST(Gf1Test, ASixteenBitRegisterTakesEffectOnItsHighByte) {
  Card card;
  card.select(3);
  card.out(port::register_select, reg::frequency_control);
  card.out(port::data_low, 0x34);
  EXPECT_EQ(card.get16(0x81), 0);
  card.out(port::register_select, reg::frequency_control);
  card.out(port::data_high, 0x12);
  EXPECT_EQ(card.get16(0x81), 0x1234);
}

// Either form of the data port completes a register: the word, or its low
// then its high byte, for a 16-bit register; the high byte, alone or as the
// word's, for an 8-bit one.
TEST(Gf1Test, EveryRegisterTakesItsValueFromEitherFormOfTheDataPort) {
  struct Case {
    uint8_t number;
    bool wide;
    uint16_t written;
    uint16_t read;  // as a word, an 8-bit register in its high byte
  };
  const Case cases[] = {
      {reg::frequency_control, true, 0x1234, 0x1234},
      {reg::start_high, true, 0x1ABC, 0x1ABC},
      {reg::start_low, true, 0xABCD, 0xABC0},  // the boundary's low bits are not kept
      {reg::end_high, true, 0x0123, 0x0123},
      {reg::end_low, true, 0x5678, 0x5660},
      {reg::ramp_rate, false, 0x3F00, 0x3F00},
      {reg::ramp_start, false, 0x1000, 0x1000},
      {reg::ramp_end, false, 0xE000, 0xE000},
      {reg::current_volume, true, 0xABC0, 0xABC0},
      {reg::position_high, true, 0x0FED, 0x0FED},
      {reg::position_low, true, 0x4321, 0x4321},
      {reg::pan, false, 0x0900, 0x0900},
      {reg::dram_address_low, true, 0xBEEF, 0xBEEF},
      {reg::dram_address_high, false, 0x0500, 0x0500},
  };
  Card card;
  card.select(5);
  for (const Case& c : cases) {
    const auto read_at = static_cast<uint8_t>(
        c.number < reg::active_voices ? c.number + reg::read_offset : c.number);
    const auto low = static_cast<uint8_t>(c.written);
    const auto high = static_cast<uint8_t>(c.written >> 8);
    card.set16(c.number, 0);
    card.set16(c.number, c.written);
    EXPECT_EQ(card.get16(read_at), c.read) << "word to " << int{c.number};
    card.set16(c.number, 0);
    if (c.wide) card.out(port::data_low, low);
    card.set8(c.number, high);
    EXPECT_EQ(card.get16(read_at), c.read) << "bytes to " << int{c.number};
  }
}

// The voices' sum leaves the DAC held to 16 bits, each frame in its place:
// four voices playing one loop together add four times what one does.
TEST(Gf1Test, TheDacHoldsTheVoicesSumToSixteenBitsFrameByFrame) {
  Card card;
  card.start(20);
  const std::vector<int8_t> wave = sine_cycle(64);
  for (int voice = 0; voice < 4; ++voice) {
    card.play_loop(voice, 0x1000 * static_cast<uint32_t>(voice + 1), wave, 1024);
  }
  card.run_to_frame(1000);
  ASSERT_GE(card.frames(), 1000u);
  int clipped = 0;
  for (size_t frame = 0; frame < 1000; ++frame) {
    const int32_t one = (wave[frame % wave.size()] * 256 * 0xFF80) >> 16;  // full volume, left
    const int32_t sum = std::clamp(4 * one, -32768, 32767);
    if (sum != 4 * one) ++clipped;
    ASSERT_EQ(card.left(frame), sum) << frame;
    ASSERT_EQ(card.right(frame), 0) << frame;
  }
  EXPECT_GT(clipped, 100);
}

// --- output switches -------------------------------------------------------------------

TEST(Gf1Test, TheLineOutputAndTheResetRegisterSilenceTheCard) {
  Card card;
  card.start(20);
  card.play_loop(0, 0x1000, sine_cycle(64), 1024);
  card.out(port::mix_control, 0x03);  // line output off
  EXPECT_FALSE(card.gf1.line_output());
  card.run_to_frame(100);
  for (size_t i = 0; i < card.frames(); ++i) ASSERT_EQ(card.left(i), 0);
  EXPECT_NE(card.position(), 0x1000u) << "the voice moves on unheard";
  card.set8(reg::reset, 0x00);  // held in reset: every voice stops
  EXPECT_EQ(card.gf1.voices_running(), 0);
}

// The line output is AC-coupled (pc/gf1/line_output.h): a voice at rest
// that starts or stops adding its value steps the DAC, and the step dies
// away with the coupling's time constant of 0.1 s, leaving nothing behind.
TEST(Gf1Test, AHeldVoiceStartingOrStoppingLeavesNoStepAtTheLineOutput) {
  struct Case {
    const char* change;
    uint16_t volume_before;
    uint16_t volume_after;
    int jump;  // the change at the DAC
  } cases[] = {{"started", 0x0000, 0xF000, 8192}, {"stopped", 0xF000, 0x0000, -8192}};
  const int64_t rate_hz = 30870;
  for (const Case& c : cases) {
    Card card(pc::Gf1::Tap::line_output);
    card.start(20);
    card.hold(0, 0x100, 0x40, c.volume_before, 0);
    card.run_to_frame(2 * rate_hz);
    EXPECT_EQ(card.left(card.frames() - 1), 0) << c.change << ": settled before";
    card.select(0);
    card.set16(reg::current_volume, c.volume_after);
    card.run_to_frame(2 * rate_hz + rate_hz / 10);
    // The change passes at once, then leaks away: 1/e of it is left after
    // RC = 0.1 s.
    EXPECT_NEAR(card.left(2 * rate_hz), c.jump, 1) << c.change;
    EXPECT_NEAR(card.left(card.frames() - 1), c.jump / M_E, 8) << c.change;
    card.run_to_frame(5 * rate_hz);
    EXPECT_EQ(card.left(card.frames() - 1), 0) << c.change << ": no lasting step";
    for (size_t i = 0; i < card.frames(); ++i) ASSERT_EQ(card.right(i), 0) << c.change;
  }
}

// The output stage works on the frames as they are handed over; how often
// the host takes them, and a change of frame rate between, changes nothing.
TEST(Gf1Test, TheLineOutputDoesNotDependOnHowTheSoundIsTaken) {
  std::vector<int16_t> outputs[2];
  for (int taken_every : {1, 997}) {
    Card card(pc::Gf1::Tap::line_output);
    card.start(20);
    card.play_loop(0, 0x1000, sine_cycle(64), 700);
    card.hold(3, 0x100, 0x40, 0xF000, 0);
    for (int frame = 0; frame < 6000; frame += taken_every) card.run_to_frame(frame);
    // The rate changes with frames rendered but not yet taken, or all taken.
    card.clock.advance_to(card.frame_time(6000));
    if (taken_every == 1) card.run_to_frame(6000);
    card.set8(reg::active_voices, 0xC0 | 13);  // 14 voices from here
    const int64_t changed_ns = card.clock.now_ns();
    for (int64_t t = 0; t < 200'000'000; t += 100'000 * taken_every) card.run_to(changed_ns + t);
    card.run_to(changed_ns + 200'000'000);
    outputs[taken_every == 1 ? 0 : 1] = card.output;
  }
  ASSERT_EQ(outputs[0].size(), outputs[1].size());
  EXPECT_TRUE(outputs[0] == outputs[1]);
}

TEST(Gf1Test, AVoiceReachingItsEndWithItsIrqEnabledIsNamedByTheIrqSource) {
  Card card;
  card.start(20);
  card.play_loop(5, 0x2000, std::vector<int8_t>(10, 0), 1024);
  card.set8(reg::voice_control, 0x28);  // loop with IRQ
  EXPECT_EQ(card.get8(reg::irq_source), 0xE0);
  card.run_to_frame(12);
  EXPECT_EQ(card.in(port::irq_status)&0x20, 0x20);
  EXPECT_EQ(card.get8(reg::irq_source), 0x60 | 5);  // bit 7 clear: wavetable
  EXPECT_EQ(card.get8(reg::irq_source), 0xE0);
}

// --- memory ---------------------------------------------------------------------------

TEST(Gf1Test, CardMemoryHasTwentyAddressLinesAndWraps) {
  Card card;
  card.poke(0xFFFFF, 0x10);
  card.poke(0x00000, 0x20);
  EXPECT_EQ(card.peek(0xFFFFF), 0x10);
  EXPECT_EQ(card.gf1.dram_byte(0x100000), 0x20);
  card.poke(0x1F0005, 0x77);  // 44h keeps address bits 19-16 only
  EXPECT_EQ(card.peek(0xF0005), 0x77);
  // A voice between the last byte and the first interpolates across the top.
  card.start(20);
  card.select(0);
  card.set8(reg::voice_control, 0x03);
  card.set_address(reg::position_high, 0xFFFFF, 256);
  card.set16(reg::current_volume, 0xFFF0);
  card.set8(reg::pan, 0);
  card.run_to_frame(2);
  EXPECT_EQ(card.left(1), (6144 * 65408) >> 16);
}

TEST(Gf1Test, SixteenBitVoicesReadLittleEndianWordsInsideTheirBank) {
  struct Case {
    uint32_t address;  // in samples, as the registers count them
    uint32_t first_byte;
    uint32_t next_byte;  // where the following sample is read
  } cases[] = {
      {0x00010, 0x00020, 0x00022},
      {0x40010, 0x40020, 0x40022},
      {0x5FFFF, 0x7FFFE, 0x40000},  // the bank's last sample is followed by its first
  };
  for (const Case& c : cases) {
    Card card;
    card.poke(c.first_byte, 0x00);
    card.poke(c.first_byte + 1, 0x40);  // 4000h
    card.poke(c.next_byte, 0x00);
    card.poke(c.next_byte + 1, 0x20);  // 2000h
    card.start(20);
    card.select(0);
    card.set8(reg::voice_control, 0x03 | 0x04);
    card.set_address(reg::position_high, c.address, 256);  // half way to the next
    card.set16(reg::current_volume, 0xF000);
    card.set8(reg::pan, 0);
    card.run_to_frame(2);
    EXPECT_EQ(card.left(1), 0x3000 / 2) << std::hex << c.address;
  }
}

// A voice at rest adds the value it stands on to every frame; whatever
// changes that value is heard from the frame after the change.
TEST(Gf1Test, AVoiceAtRestIsHeardAnewWhenWhatItStandsOnChanges) {
  struct Case {
    const char* change;
    void (*apply)(Card&);
    int16_t left_after;
  } cases[] = {
      {"nothing", [](Card&) {}, 12288},
      {"its byte written", [](Card& card) { card.poke(0x100, 0x20); }, 8192},
      {"a byte elsewhere written", [](Card& card) { card.poke(0x180, 0x7F); }, 12288},
      {"the next byte, half way to it",
       [](Card& card) {
         card.select(3);
         card.set_address(reg::position_high, 0x100, 256);
         card.poke(0x101, 0x00);
       },
       8192},
      {"its volume",
       [](Card& card) {
         card.select(3);
         card.set16(reg::current_volume, 0xE000);
       },
       8192},
      {"its pan",
       [](Card& card) {
         card.select(3);
         card.set8(reg::pan, 15);
       },
       4096},
      {"another voice coming to rest on 10h at its end",
       [](Card& card) {
         card.play_loop(7, 0x300, std::vector<int8_t>(5, 0x08), 1024);
         card.poke(0x305, 0x10);
         card.set8(reg::voice_control, 0x00);  // play once
       },
       12288 + 4088},
  };
  for (const Case& c : cases) {
    Card card;
    card.start(20);
    card.hold(3, 0x100, 0x40, 0xF000, 0);  // 8192 on the left
    card.hold(5, 0x200, 0x20, 0xF000, 0);  // 4096
    card.run_to_frame(10);
    ASSERT_EQ(card.left(9), 12288);
    c.apply(card);
    card.run_to_frame(20);
    EXPECT_EQ(card.left(19), c.left_after) << c.change;
  }
}

// Frames that fell due before an upload's byte sound as they were then,
// whether the card renders them at the byte or later: the same as on a
// card made to render them first. A voice at rest on the byte, one moving
// over it, and a chip whose frames are silence while the byte is written.
TEST(Gf1Test, FramesDueBeforeADramWriteSoundAsTheyWereThen) {
  struct Case {
    const char* setting;
    void (*set)(Card&);
    uint32_t written;
    void (*after)(Card&);
  } cases[] = {
      {"a voice at rest on the byte", [](Card& card) { card.hold(3, 0x100, 0x40, 0xF000, 0); },
       0x100, [](Card&) {}},
      {"a voice at rest half way to the byte",
       [](Card& card) {
         card.hold(3, 0x100, 0x40, 0xF000, 0);
         card.set_address(reg::position_high, 0x100, 256);
       },
       0x101, [](Card&) {}},
      {"a voice at rest elsewhere", [](Card& card) { card.hold(3, 0x100, 0x40, 0xF000, 0); }, 0x180,
       [](Card&) {}},
      {"a voice looping over the byte",
       [](Card& card) { card.play_loop(2, 0x400, sine_cycle(32), 1024); }, 0x40C, [](Card&) {}},
      {"a voice looping elsewhere",
       [](Card& card) { card.play_loop(2, 0x400, sine_cycle(32), 1024); }, 0x800, [](Card&) {}},
      {"its DACs off, then on",
       [](Card& card) {
         card.hold(3, 0x100, 0x40, 0xF000, 0);
         card.set8(reg::reset, 0x01);
       },
       0x100, [](Card& card) { card.set8(reg::reset, 0x07); }},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> heard[2];
    for (const bool render_first : {false, true}) {
      Card card;
      card.start(20);
      c.set(card);
      card.run_to_frame(10);
      card.clock.advance_to(card.frame_time(15) + 1);  // frames 10 to 15 fall due
      if (render_first) card.run_to(card.clock.now_ns());
      card.poke(c.written, 0x7F);
      c.after(card);
      card.run_to_frame(25);
      heard[render_first] = card.output;
    }
    EXPECT_EQ(heard[false], heard[true]) << c.setting;
  }
}

TEST(Gf1Test, OnlyTheActiveVoicesAreHeard) {
  Card card;
  card.start(20);
  card.hold(25, 0x100, 0x40, 0xF000, 0);
  card.run_to_frame(10);
  EXPECT_EQ(card.left(9), 0);
  card.set8(reg::active_voices, 0xC0 | 31);
  card.output.clear();
  card.voices = 32;
  card.origin_ns = card.clock.now_ns();
  card.run_to_frame(10);
  EXPECT_EQ(card.left(9), 8192);
}

// --- where the card sits ------------------------------------------------------------------

TEST(Gf1Test, TheCardClaimsTheReadsAndWritesOfItsPortsAndNoOthers) {
  struct Access {
    uint16_t offset;
    bool read;
    bool write;
  };
  constexpr Access claimed[] = {
      {port::mix_control, false, true}, {port::irq_status, true, false},
      {port::voice_select, true, true}, {port::register_select, true, true},
      {port::data_low, true, true},     {port::data_high, true, true},
      {port::dram_data, true, true},
  };
  Card card;
  std::vector<std::pair<uint16_t, bool>> unclaimed;
  card.bus.on_unclaimed([&](uint16_t at, bool write) {
    unclaimed.emplace_back(static_cast<uint16_t>(at - base), write);
  });
  constexpr uint16_t span = 0x110;
  for (uint16_t offset = 0; offset < span; ++offset) {
    card.in(offset);
    card.out(offset, 0);
  }
  std::vector<std::pair<uint16_t, bool>> expected;
  for (uint16_t offset = 0; offset < span; ++offset) {
    const Access* access = std::find_if(std::begin(claimed), std::end(claimed),
                                        [&](const Access& a) { return a.offset == offset; });
    const bool found = access != std::end(claimed);
    if (!found || !access->read) expected.emplace_back(offset, false);
    if (!found || !access->write) expected.emplace_back(offset, true);
  }
  EXPECT_EQ(unclaimed, expected);
}

TEST(Gf1Test, TheCardAnswersOnlyAtItsConfiguredBase) {
  pc::MachineConfig config;
  config.gus_port = 0x240;
  testing_support::TestMachine test(config);
  pc::Bus& bus = test.machine->bus();
  bus.write8(0x343, reg::dram_address_low);
  bus.write16(0x344, 0x0005);
  bus.write8(0x347, 0x5A);
  EXPECT_EQ(bus.read8(0x347), 0x5A);
  for (uint16_t offset : {0x102, 0x103, 0x104, 0x105, 0x107}) {
    EXPECT_EQ(bus.read8(0x220 + offset), 0xFF) << std::hex << offset;
  }

  config.gus = false;
  testing_support::TestMachine without(config);
  EXPECT_EQ(without.machine->gf1(), nullptr);
  EXPECT_EQ(without.machine->bus().read8(0x347), 0xFF);
}

TEST(Gf1Test, TheMachineHandsTheHostAllTheSoundAtRetracesAndAtTheEnd) {
  for (bool card : {true, false}) {
    pc::MachineConfig config;
    config.gus = card;
    testing_support::TestMachine test(config);
    test.host.keep_audio = true;
    test.run([&] {
      test.machine->port_out(base + port::register_select, reg::active_voices);
      test.machine->port_out(base + port::data_high, 0xD3);
      test.machine->idle_until(1'000'000'123);
    });
    const int64_t end = test.machine->clock().now_ns();
    const auto& blocks = test.host.audio_blocks;
    ASSERT_GE(blocks.size(), 70u) << "one a retrace at least";
    for (size_t i = 1; i < blocks.size(); ++i) ASSERT_GE(blocks[i].end_ns, blocks[i - 1].end_ns);
    EXPECT_EQ(blocks.back().end_ns, end);
    if (card) {
      EXPECT_EQ(blocks.back().rate_denominator, 20);
      // The port accesses took a little time at 14 voices first.
      EXPECT_NEAR(static_cast<double>(test.host.audio_frames), end * 30870e-9, 2);
      EXPECT_EQ(test.host.audio_samples.size(), 2 * test.host.audio_frames);
    } else {
      EXPECT_EQ(test.host.audio_frames, 0u);
      EXPECT_EQ(blocks.back().rate_numerator, 0);
    }
  }
}

}  // namespace
