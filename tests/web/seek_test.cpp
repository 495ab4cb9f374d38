// A seek's run against a run shown from power-on, on the native build of the
// page's parts: what a run shown from a frame hands the page through the
// host's pipeline, and the timeline the scan finds on the page's drive.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/pipeline/pipeline.h"
#include "host/timeline/timeline.h"
#include "host/web/memory_drive.h"
#include "host/web/web_host.h"
#include "intro/intro.h"
#include "pc/machine.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int64_t ns_per_second = 1'000'000'000;

// FNV-1a, 64 bits.
uint64_t hash(const uint8_t* bytes, size_t count, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// Hashes of each picture (pixels, colours, mode) by frame, of each sound
// block by its end, and the first moment it was paced at: the page as the
// pipeline's presenter and sound sink.
class HashingHost : public host::Presenter, public host::AudioBlockSink {
 public:
  explicit HashingHost(std::vector<int64_t> wanted = {}) : wanted_(std::move(wanted)) {}
  bool wants_picture(int64_t frame) const override {
    if (wanted_.empty()) return true;
    for (int64_t f : wanted_) {
      if (f == frame) return true;
    }
    return false;
  }
  void present(const pc::Picture& picture) override {
    uint64_t h = hash(picture.pixels.data(), picture.pixels.size());
    h = hash(picture.dac.data(), picture.dac.size(), h);
    pictures[picture.frame_number] = hash(&picture.video_mode, 1, h);
    modes[picture.frame_number] = picture.video_mode;
  }
  void audio_block(const pc::AudioBlock& block) override {
    sound[block.end_ns] = hash(reinterpret_cast<const uint8_t*>(block.samples), block.frames * 4);
  }
  void pace(int64_t now_ns, pc::MachineInput&) override {
    if (first_pace_ns < 0) first_pace_ns = now_ns;
  }

  std::map<int64_t, uint64_t> pictures;
  std::map<int64_t, int> modes;
  std::map<int64_t, uint64_t> sound;
  int64_t first_pace_ns = -1;

 private:
  std::vector<int64_t> wanted_;
};

void run_program(void* program) {
  intro::program_entry(*static_cast<intro::Intro*>(program));
}

pc::MachineConfig show_config() {
  pc::MachineConfig config;
  config.menu_digit = 2;
  return config;
}

web::MemoryDrive shipped_drive() {
  web::MemoryDrive drive;
  drive.put("QUIBBART.MOD", std::make_shared<const std::vector<uint8_t>>(
                                testing_support::read_host_file(SHIPPED_MODULE)));
  return drive;
}

// The show until a key at `seconds`, through a pipeline around `shown` that
// starts as the page's does for a seek to `first_frame` (none: from
// power-on, everything passes).
void run_show(HashingHost& shown, double seconds, std::optional<int64_t> first_frame = {}) {
  host::Pipeline pipeline(shown);
  if (first_frame) {
    web::show_from(pipeline, shown, *first_frame);
  } else {
    pipeline.add_audio_sink(shown);
  }
  web::MemoryDrive drive = shipped_drive();
  pc::Machine machine(show_config(), pipeline, drive);
  machine.keyboard().schedule({static_cast<int64_t>(seconds * ns_per_second), ' '});
  auto program = std::make_unique<intro::Intro>();
  machine.run(run_program, program.get());
}

TEST(PageSeek, ARunShownFromAFrameHandsOverWhatARunFromPowerOnDoesFromThere) {
  HashingHost whole;
  run_show(whole, 34);
  // From power-on, the title's first frame, a cross-fade, the digits scene
  // (whose steps do not wait for the retrace) and the key's end.
  for (const int64_t first :
       {int64_t{0}, int64_t{30}, int64_t{321}, int64_t{2200}, int64_t{2380}}) {
    HashingHost seen;
    run_show(seen, 34, first);
    const int64_t start_ns = pc::Vga::retrace_start_ns(first);
    std::map<int64_t, uint64_t> pictures_from(whole.pictures.lower_bound(first),
                                              whole.pictures.end());
    std::map<int64_t, uint64_t> sound_from(whole.sound.upper_bound(start_ns), whole.sound.end());
    ASSERT_FALSE(pictures_from.empty()) << first;
    EXPECT_EQ(seen.pictures, pictures_from) << "from frame " << first;
    EXPECT_EQ(seen.sound, sound_from) << "from frame " << first;
    EXPECT_EQ(seen.first_pace_ns, start_ns) << "from frame " << first;
  }
}

TEST(SceneScan, FindsTheScenesWhereTheScreenChangesMode) {
  web::MemoryDrive drive = shipped_drive();
  const host::Timeline timeline = host::scan_timeline(show_config(), drive);
  ASSERT_TRUE(timeline.complete());
  // The program's scenes, in the order it announces them.
  std::vector<std::string> names;
  for (const host::Scene& scene : timeline.scenes()) names.push_back(scene.name);
  ASSERT_EQ(names, (std::vector<std::string>{"title", "digits", "page1", "moire", "page2", "gears",
                                             "page3"}));
  // The pictures on either side of each start, from a run that shows them.
  std::vector<int64_t> wanted;
  for (const host::Scene& scene : timeline.scenes()) {
    wanted.push_back(scene.first_frame - 1);
    wanted.push_back(scene.first_frame);
  }
  wanted.push_back(timeline.end_frame() - 1);
  wanted.push_back(timeline.end_frame());
  HashingHost shown(wanted);
  run_show(shown, static_cast<double>(pc::Vga::retrace_start_ns(timeline.end_frame() + 1)) / 1e9);
  const std::map<std::string_view, int> scene_modes = {
      {"title", pc::video_mode::linear_320x200}, {"digits", pc::video_mode::planar_320x200},
      {"page1", pc::video_mode::linear_320x200}, {"moire", pc::video_mode::planar_320x200},
      {"page2", pc::video_mode::linear_320x200}, {"gears", pc::video_mode::planar_320x200},
      {"page3", pc::video_mode::linear_320x200}};
  int64_t previous = -1;
  for (const host::Scene& scene : timeline.scenes()) {
    EXPECT_GT(scene.first_frame, previous) << scene.name;
    previous = scene.first_frame;
    EXPECT_EQ(shown.modes.at(scene.first_frame), scene_modes.at(scene.name)) << scene.name;
    EXPECT_NE(shown.modes.at(scene.first_frame - 1), shown.modes.at(scene.first_frame))
        << scene.name;
  }
  // The second pass begins with the digits scene again.
  EXPECT_EQ(shown.modes.at(timeline.end_frame()), pc::video_mode::planar_320x200);
  EXPECT_EQ(shown.modes.at(timeline.end_frame() - 1), pc::video_mode::linear_320x200);
}

TEST(SceneScan, AShowThatEndsEarlyHasTheScenesItReached) {
  web::MemoryDrive drive = shipped_drive();
  const host::Timeline whole = host::scan_timeline(show_config(), drive);
  const int64_t moire = whole.find("moire")->first_frame;
  const int64_t key_ns = pc::Vga::retrace_start_ns(moire + 100);
  const host::Timeline ended = host::scan_timeline(show_config(), drive, {{key_ns, ' '}});
  EXPECT_FALSE(ended.complete());
  ASSERT_EQ(ended.scenes().size(), 4u);
  EXPECT_EQ(ended.scenes()[3].name, "moire");
  EXPECT_EQ(ended.scenes()[3].first_frame, moire);
  EXPECT_GT(ended.end_frame(), moire + 100);
  EXPECT_LT(ended.end_frame(), whole.find("page2")->first_frame);
}

}  // namespace
