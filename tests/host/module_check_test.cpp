#include "host/install/module_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t orders_31 = 952;
constexpr size_t orders_15 = 472;

// A module of `channels` channels whose orders name patterns 0 to
// `highest`, with all its patterns and no sample data.
std::vector<uint8_t> module_31(const char* signature, int channels, int highest) {
  std::vector<uint8_t> bytes(1084 + (highest + 1) * 64 * channels * 4);
  bytes[orders_31 - 2] = 2;  // song length
  bytes[orders_31 + 1] = static_cast<uint8_t>(highest);
  std::memcpy(bytes.data() + 1080, signature, 4);
  return bytes;
}

std::vector<uint8_t> module_15(int highest) {
  std::vector<uint8_t> bytes(600 + (highest + 1) * 64 * 4 * 4);
  bytes[orders_15 - 2] = 1;
  bytes[orders_15] = static_cast<uint8_t>(highest);
  return bytes;
}

host::ModuleCheck check(const std::vector<uint8_t>& bytes) {
  return host::check_module(bytes.data(), bytes.size());
}

TEST(ModuleCheck, SignaturesGiveTheirChannelCounts) {
  const struct {
    const char* signature;
    int channels;
  } cases[] = {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature);
    const host::ModuleCheck result = check(module_31(c.signature, c.channels, 2));
    EXPECT_TRUE(result.playable) << result.fault;
    EXPECT_EQ(result.channel_count, c.channels);
    EXPECT_EQ(result.sample_count, 31);
  }
}

TEST(ModuleCheck, PatternsMustAllBeThere) {
  // Every channel count sizes its patterns: a 6CHN file read as 4 channels
  // would pass with a third of its patterns missing.
  std::vector<uint8_t> six = module_31("6CHN", 6, 3);
  EXPECT_TRUE(check(six).playable);
  six.pop_back();
  const host::ModuleCheck cut = check(six);
  EXPECT_FALSE(cut.playable);
  EXPECT_EQ(cut.fault, "the file ends inside its patterns");

  std::vector<uint8_t> old = module_15(5);
  EXPECT_TRUE(check(old).playable);
  old.resize(old.size() - 1024);
  EXPECT_FALSE(check(old).playable);
}

TEST(ModuleCheck, FifteenSampleModulesAreRecognised) {
  const host::ModuleCheck result = check(module_15(0));
  EXPECT_TRUE(result.playable) << result.fault;
  EXPECT_EQ(result.sample_count, 15);
  EXPECT_EQ(result.channel_count, 4);
}

TEST(ModuleCheck, RefusesWhatIsNoModule) {
  std::vector<uint8_t> no_song = module_31("M.K.", 4, 0);
  no_song[orders_31 - 2] = 0;
  std::vector<uint8_t> long_song = module_31("M.K.", 4, 0);
  long_song[orders_31 - 2] = 129;
  std::vector<uint8_t> loud = module_15(0);
  loud[20 + 30 * 3 + 25] = 65;  // sample 4's volume
  const std::string text(3000, 'a');
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* fault;
  } cases[] = {
      {"short", std::vector<uint8_t>(599), "the file is too short to be a module"},
      {"no song", no_song, "its song length, 0, is not 1 to 128"},
      {"long song", long_song, "its song length, 129, is not 1 to 128"},
      {"loud", loud, "it has no signature, and as a 15-sample module sample 4's volume is over 64"},
      {"text", std::vector<uint8_t>(text.begin(), text.end()),
       "it has no signature, and as a 15-sample module it names pattern 97"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const host::ModuleCheck result = check(c.bytes);
    EXPECT_FALSE(result.playable);
    EXPECT_EQ(result.fault, c.fault);
  }
}

// A file's headers and its size decide: the command line reads no more of
// a file than its headers.
TEST(ModuleCheck, TheHeadersAndTheFileSizeAreEnough) {
  const std::vector<uint8_t> whole = module_31("8CHN", 8, 4);
  const std::span<const uint8_t> head(whole.data(), host::module_head_size);
  EXPECT_TRUE(host::check_module(head, whole.size()).playable);
  const host::ModuleCheck cut = host::check_module(head, whole.size() - 1);
  EXPECT_FALSE(cut.playable);
  EXPECT_EQ(cut.fault, "the file ends inside its patterns");
  // A file shorter than the head it is said to have is taken at its size.
  EXPECT_EQ(host::check_module(head, 599).fault, "the file is too short to be a module");
}

TEST(ModuleCheck, TheShippedModuleIsPlayable) {
  std::ifstream file(SHIPPED_MODULE, std::ios::binary);
  ASSERT_TRUE(file) << SHIPPED_MODULE;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  const host::ModuleCheck result = check(bytes);
  EXPECT_TRUE(result.playable) << result.fault;
}

}  // namespace
