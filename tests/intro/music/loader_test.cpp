// Module loading: layouts, signatures, pattern counts, sample placement in
// card memory, loop limits and the failures.
#include "intro/music/loader.h"

#include <gtest/gtest.h>

#include "pc/face.h"
#include "tests/intro/music/player_fixture.h"

namespace {

using music_testing::ModuleBuilder;
using music_testing::PlayerMachine;
using music_testing::RegisterWrite;

std::vector<int8_t> ramp_bytes(int count, int first = 1) {
  std::vector<int8_t> bytes(count);
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<int8_t>(first + i * 3);
  return bytes;
}

struct Loaded {
  uint8_t result = 0xFF;
  std::vector<uint8_t> first_pattern_bytes;
  int open_files_after = -1;
};

Loaded load(PlayerMachine& machine, const std::vector<uint8_t>& file, bool resize = true) {
  machine.drive.add("QUIBBART.MOD", file);
  Loaded loaded;
  machine.run(
      [&] {
        loaded.result = intro::load_module(*machine.player, "quibbart.mod");
        const uint16_t block = machine.player->module.pattern_block;
        if (block != 0) {
          const uint8_t* bytes = face::far_pointer(block, 0);
          loaded.first_pattern_bytes.assign(bytes, bytes + 16);
        }
        loaded.open_files_after = machine.machine->dos().open_file_count();
      },
      resize);
  return loaded;
}

std::vector<int> pans(const PlayerMachine& machine) {
  std::vector<int> found;
  for (const RegisterWrite& write : machine.card->writes) {
    if (write.reg == 0x0C) {
      EXPECT_EQ(write.voice, static_cast<int>(found.size()));
      found.push_back(write.value);
    }
  }
  return found;
}

TEST(LoaderTest, TheSignatureGivesLayoutChannelsScaleAndPans) {
  const struct {
    const char* signature;
    uint16_t channels;
    uint16_t scale;
    uint8_t has_31;
    std::vector<int> pans;
  } cases[] = {
      {"M.K.", 4, 64, 1, {6, 9, 9, 6}},
      {"FLT4", 4, 64, 1, {6, 9, 9, 6}},
      {"6CHN", 6, 48, 1, {6, 6, 9, 9, 9, 6}},
      {"8CHN", 8, 32, 1, {6, 6, 9, 9, 9, 9, 6, 6}},
      {"OCTA", 8, 32, 1, {6, 6, 9, 9, 9, 9, 6, 6}},
      {"", 4, 64, 0, {6, 9, 9, 6}},
  };
  for (const auto& c : cases) {
    ModuleBuilder module;
    module.signature = c.signature;
    module.channels = c.channels;
    module.set(0, 0, 0, {1, 428, 0xC, 0x20});
    PlayerMachine machine;
    const Loaded loaded = load(machine, module.bytes());
    const intro::Module& m = machine.player->module;
    EXPECT_EQ(loaded.result, 0) << c.signature;
    EXPECT_EQ(m.channel_count, c.channels) << c.signature;
    EXPECT_EQ(m.volume_scale, c.scale) << c.signature;
    EXPECT_EQ(m.has_31_samples, c.has_31) << c.signature;
    EXPECT_EQ(pans(machine), c.pans) << c.signature;
    // The first cell is where the layout puts the patterns.
    const std::vector<uint8_t> cell = music_testing::encode_cell({1, 428, 0xC, 0x20});
    ASSERT_GE(loaded.first_pattern_bytes.size(), 4u);
    EXPECT_TRUE(std::equal(cell.begin(), cell.end(), loaded.first_pattern_bytes.begin()))
        << c.signature;
    EXPECT_EQ(loaded.open_files_after, 0) << c.signature;
  }
}

// Signatures of other trackers are not known: such files are read as the
// 15-sample layout, four channels, and play garbage.
TEST(LoaderTest, OtherTrackersSignaturesReadAsTheFifteenSampleLayout) {
  for (const char* signature : {"CD81", "CD61", "FA08", "FLT8", "M&K!", "2CHN", "10CH", "28CH"}) {
    ModuleBuilder module;
    module.signature = signature;
    module.set(0, 0, 0, {1, 428, 0xC, 0x20});
    PlayerMachine machine;
    const Loaded loaded = load(machine, module.bytes());
    const intro::Module& m = machine.player->module;
    EXPECT_EQ(loaded.result, 0) << signature;
    EXPECT_EQ(m.has_31_samples, 0) << signature;
    EXPECT_EQ(m.channel_count, 4) << signature;
    EXPECT_EQ(m.volume_scale, 64) << signature;
  }
}

TEST(LoaderTest, TheFifteenSampleLayoutKeepsItsLoopValuesInBytes) {
  ModuleBuilder module;
  module.signature = "";
  module.song_length = 3;
  module.restart = 0x78;
  module.orders = {0, 1, 0};
  module.samples = {{ramp_bytes(200), 0, 0, 40, 20, 50}};
  PlayerMachine machine;
  load(machine, module.bytes());
  const intro::Module& m = machine.player->module;
  EXPECT_EQ(m.song_length, 3);
  EXPECT_EQ(m.restart_position, 0x78);
  EXPECT_EQ(m.orders[1], 1);
  EXPECT_EQ(m.samples[0].length, 200);
  EXPECT_EQ(m.samples[0].loop_start, 20);
  EXPECT_EQ(m.samples[0].loop_length, 50);
  EXPECT_EQ(m.samples[0].volume, 40);
  // Its data follows two patterns at 600.
  EXPECT_EQ(machine.card->dram.at(0), 1);
  EXPECT_EQ(machine.card->dram.at(199), static_cast<uint8_t>(static_cast<int8_t>(1 + 199 * 3)));
}

// The samples follow the patterns, so finding their bytes in card memory
// shows that every pattern the order list names was read.
TEST(LoaderTest, PatternCountIsOnePastTheLargestOrderEvenPastTheSongsEnd) {
  const struct {
    std::vector<uint8_t> orders;
    uint8_t song_length;
  } cases[] = {{{0, 3, 1}, 3}, {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, 2}};
  for (const auto& c : cases) {
    ModuleBuilder module;
    module.orders = c.orders;
    module.song_length = c.song_length;
    module.samples = {{ramp_bytes(8, 11)}};
    PlayerMachine machine;
    EXPECT_EQ(load(machine, module.bytes()).result, 0);
    EXPECT_EQ(machine.card->dram.at(0), 11);
    EXPECT_EQ(machine.card->dram.at(7), 11 + 21);
  }
}

TEST(LoaderTest, SamplesLieOneAfterAnotherEachWithACopyOfItsLastByte) {
  ModuleBuilder module;
  module.samples = {{ramp_bytes(200, 1)},
                    {ramp_bytes(4, 50)},  // 2 words: empty, passed over
                    {ramp_bytes(100, 7)},
                    {ramp_bytes(6, 90)}};  // 3 words: uploaded
  PlayerMachine machine;
  load(machine, module.bytes());
  const intro::SampleSlot* slots = machine.player->module.samples;
  EXPECT_EQ(slots[0].dram_start, 0u);
  EXPECT_EQ(slots[0].length, 200);
  EXPECT_EQ(slots[1].dram_start, 0u);
  EXPECT_EQ(slots[1].length, 0);
  EXPECT_EQ(slots[2].dram_start, 201u);
  EXPECT_EQ(slots[2].length, 100);
  EXPECT_EQ(slots[3].dram_start, 302u);
  EXPECT_EQ(slots[3].length, 6);
  EXPECT_EQ(machine.player->load.dram_cursor, 309u);
  auto byte = [](int value) { return static_cast<uint8_t>(static_cast<int8_t>(value)); };
  const std::map<uint32_t, uint8_t>& dram = machine.card->dram;
  EXPECT_EQ(dram.at(199), byte(1 + 199 * 3));
  EXPECT_EQ(dram.at(200), byte(1 + 199 * 3));  // the copy
  EXPECT_EQ(dram.at(201), byte(7));            // not the empty sample's bytes
  EXPECT_EQ(dram.at(301), byte(7 + 99 * 3));
  EXPECT_EQ(dram.at(302), byte(90));
  EXPECT_EQ(dram.at(308), byte(90 + 15));
  EXPECT_EQ(dram.size(), 309u);
}

TEST(LoaderTest, LoopsAreLimitedToTheSample) {
  const struct {
    uint16_t words, loop_start, loop_length;  // in words, as a 31-sample file gives them
    uint16_t expected_start, expected_length;
  } cases[] = {
      {100, 60, 50, 120, 80},    // limited to the end
      {100, 10, 20, 20, 40},     // inside
      {100, 100, 10, 200, 0},    // starts at the end: plays once
      {100, 9000, 4, 18000, 0},  // starts past the end
  };
  for (const auto& c : cases) {
    ModuleBuilder module;
    module.samples = {{ramp_bytes(c.words * 2), 0, 0, 64, c.loop_start, c.loop_length}};
    PlayerMachine machine;
    load(machine, module.bytes());
    const intro::SampleSlot& slot = machine.player->module.samples[0];
    EXPECT_EQ(slot.loop_start, c.expected_start) << c.loop_start;
    EXPECT_EQ(slot.loop_length, c.expected_length) << c.loop_start;
  }
}

TEST(LoaderTest, AMissingFileChangesOnlyTheErrorCode) {
  PlayerMachine machine;
  uint8_t result = 0;
  machine.run([&] { result = intro::load_module(*machine.player, "quibbart.mod"); });
  const intro::Module& m = machine.player->module;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(m.error_code, 1);
  EXPECT_EQ(m.channel_count, 4);
  EXPECT_EQ(m.song_length, 0);
  EXPECT_EQ(m.pattern_block, 0);
  EXPECT_TRUE(machine.card->writes.empty());
}

TEST(LoaderTest, RefusedMemoryLeavesTheSamplesOutButSetsPansAndClosesTheFile) {
  ModuleBuilder module;
  module.channels = 6;
  module.signature = "6CHN";
  module.samples = {{ramp_bytes(20)}};
  PlayerMachine machine;
  const Loaded loaded = load(machine, module.bytes(), /*resize=*/false);
  const intro::Module& m = machine.player->module;
  EXPECT_EQ(loaded.result, 3);
  EXPECT_EQ(m.error_code, 3);
  EXPECT_EQ(m.channel_count, 6);
  EXPECT_EQ(m.pattern_block, 0);
  EXPECT_EQ(m.samples[0].length, 0);
  EXPECT_TRUE(machine.card->dram.empty());
  EXPECT_EQ(pans(machine), (std::vector<int>{6, 6, 9, 9, 9, 6}));
  EXPECT_EQ(loaded.open_files_after, 0);
}

TEST(LoaderTest, ARefusedTransferBufferKeepsThePatternsButUploadsNothing) {
  ModuleBuilder module;
  module.samples = {{ramp_bytes(20)}};
  module.set(0, 0, 0, {1, 428, 0, 0});
  PlayerMachine machine;
  machine.drive.add("QUIBBART.MOD", module.bytes());
  uint8_t result = 0;
  machine.run(
      [&] {
        // Keep all but room for the patterns and less than the 64 KB buffer.
        const uint16_t psp = face::program_prefix_segment();
        const uint16_t free_paragraphs = static_cast<uint16_t>(0xA000 - psp);
        (void)face::dos_resize_memory(psp, static_cast<uint16_t>(free_paragraphs - 64 - 2000));
        result = intro::load_module(*machine.player, "quibbart.mod");
      },
      /*resize=*/false);
  const intro::Module& m = machine.player->module;
  EXPECT_EQ(result, 3);
  EXPECT_NE(m.pattern_block, 0);
  EXPECT_EQ(m.samples[0].length, 0);
  EXPECT_TRUE(machine.card->dram.empty());
  EXPECT_EQ(pans(machine).size(), 4u);
}

TEST(LoaderTest, FreeModuleGivesThePatternsBackToDos) {
  ModuleBuilder module;
  module.orders = {3};
  PlayerMachine machine;
  machine.drive.add("QUIBBART.MOD", module.bytes());
  uint16_t block = 0;
  face::DosResult again{};
  machine.run([&] {
    (void)intro::load_module(*machine.player, "quibbart.mod");
    block = machine.player->module.pattern_block;
    intro::free_module(*machine.player);
    again = face::dos_allocate_memory(4 * 4 * 64 * 4 / 16);  // four patterns, as many paragraphs
  });
  EXPECT_NE(block, 0);
  EXPECT_EQ(machine.player->module.pattern_block, 0);
  EXPECT_FALSE(again.carry);
  EXPECT_EQ(again.ax, block);
}

TEST(LoaderTest, SongLengthsPastTheOrderListPlayTheWholeList) {
  ModuleBuilder module;
  module.song_length = 200;
  PlayerMachine machine;
  load(machine, module.bytes());
  EXPECT_EQ(machine.player->module.song_length, 128);
}

TEST(LoaderTest, ATruncatedFileStillLoads) {
  ModuleBuilder module;
  module.samples = {{ramp_bytes(400)}, {ramp_bytes(400)}};
  std::vector<uint8_t> file = module.bytes();
  file.resize(file.size() - 500);
  PlayerMachine machine;
  EXPECT_EQ(load(machine, file).result, 0);
  EXPECT_EQ(machine.player->module.samples[1].dram_start, 401u);
}

// Samples are kept to what card memory holds: none reaches past its end,
// and a sample cut short is passed over in the file so the next is read
// from its own place.
TEST(LoaderTest, SamplesStayInsideCardMemory) {
  ModuleBuilder module;
  // Longer than the 16-bit length can hold: kept to 65534 bytes.
  ModuleBuilder::Sample longest{std::vector<int8_t>(80000, 5)};
  module.samples.push_back(longest);
  module.samples.push_back({ramp_bytes(10, 20)});
  for (int i = 0; i < 16; ++i) module.samples.push_back({std::vector<int8_t>(65534, 9)});
  module.samples.push_back({ramp_bytes(10, 30)});
  PlayerMachine machine;
  load(machine, module.bytes());
  const intro::SampleSlot* slots = machine.player->module.samples;
  EXPECT_EQ(slots[0].length, 65534);
  EXPECT_EQ(slots[1].dram_start, 65535u);
  EXPECT_EQ(machine.card->dram.at(65535), 20);  // read from its own place
  uint32_t end = 0;
  for (int i = 0; i < intro::sample_slot_count; ++i) {
    if (slots[i].length == 0) continue;
    end = std::max(end, slots[i].dram_start + slots[i].length + 1);
  }
  EXPECT_LE(end, intro::card_memory_bytes);
  EXPECT_LE(machine.card->dram.rbegin()->first, intro::card_memory_bytes - 1);
  EXPECT_EQ(slots[18].length, 0);  // no room left for the last one
}

}  // namespace
