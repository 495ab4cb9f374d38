#include "host/sound/catch_up_sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace host {
namespace {

constexpr int64_t block_ns = 1000;

// What reached the stream, and on which thread.
class Recorded : public AudioBlockSink {
 public:
  void audio_block(const pc::AudioBlock& block) override {
    ends.push_back(block.end_ns);
    samples.insert(samples.end(), block.samples, block.samples + block.frames * 2);
    on_caller.push_back(std::this_thread::get_id() == caller);
  }
  std::thread::id caller = std::this_thread::get_id();
  std::vector<int64_t> ends;
  std::vector<int16_t> samples;
  std::vector<bool> on_caller;
};

// Block `i` ends at (i + 1) * block_ns and holds i % 5 + 1 frames whose
// values tell block and place apart. The buffer is the machine's: it is
// written over for the next block as soon as the call returns.
void play(AudioBlockSink& sink, int count, std::vector<int16_t>* expected = nullptr) {
  std::vector<int16_t> buffer(16);
  for (int i = 0; i < count; ++i) {
    const size_t frames = static_cast<size_t>(i % 5 + 1);
    for (size_t s = 0; s < frames * 2; ++s) buffer[s] = static_cast<int16_t>(i * 16 + s);
    if (expected) expected->insert(expected->end(), buffer.begin(), buffer.begin() + frames * 2);
    sink.audio_block({buffer.data(), frames, 30870, 1, (i + 1) * block_ns});
    for (int16_t& value : buffer) value = -1;
  }
}

TEST(CatchUpSound, HandsOnEveryBlockInOrderWithItsOwnSamples) {
  struct Case {
    int64_t start_ns;
    size_t batch_blocks;
    size_t max_batches;
    int on_thread;  // blocks that end by start_ns
  };
  constexpr int count = 100;
  const Case cases[] = {
      {CatchUpSound::whole_run, 1, 1, count},
      {CatchUpSound::whole_run, 3, 2, count},
      {CatchUpSound::whole_run, CatchUpSound::default_batch_blocks,
       CatchUpSound::default_max_batches, count},
      {40 * block_ns, 7, 1, 40},  // the run starts within a batch
      {0, 4, 4, 0},               // from power-on: no thread at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start_ns << ", batches of " << c.batch_blocks
                                    << ", at most " << c.max_batches);
    Recorded stream;
    std::vector<int16_t> expected;
    {
      CatchUpSound sound(stream, c.start_ns, c.batch_blocks, c.max_batches);
      play(sound, count, &expected);
      sound.finish();
      ASSERT_EQ(stream.ends.size(), static_cast<size_t>(count));  // all there once finished
    }
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(stream.ends[i], (i + 1) * block_ns);
      EXPECT_EQ(stream.on_caller[i], i >= c.on_thread) << "block " << i;
    }
    EXPECT_EQ(stream.samples, expected);
  }
}

TEST(CatchUpSound, DestructionConvertsWhatIsQueued) {
  Recorded stream;
  {
    CatchUpSound sound(stream, CatchUpSound::whole_run, 8, 2);
    play(sound, 13);  // a batch and a part one
  }
  EXPECT_EQ(stream.ends.size(), 13u);
}

// A stream that holds the thread at its first block until let go.
class Held : public AudioBlockSink {
 public:
  void audio_block(const pc::AudioBlock&) override {
    std::unique_lock lock(mutex);
    let_go.wait(lock, [this] { return go; });
    ++converted;
  }
  std::mutex mutex;
  std::condition_variable let_go;
  bool go = false;
  int converted = 0;
};

TEST(CatchUpSound, AMachineAheadOfTheConverterWaitsForRoom) {
  constexpr size_t batch = 4;
  constexpr size_t max_batches = 2;
  constexpr int count = 1000;
  Held stream;
  std::atomic<int> handed{0};
  {
    CatchUpSound sound(stream, CatchUpSound::whole_run, batch, max_batches);
    std::thread machine([&] {
      const int16_t samples[2] = {1, 2};
      for (int i = 0; i < count; ++i) {
        sound.audio_block({samples, 1, 30870, 1, (i + 1) * block_ns});
        ++handed;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The batch being converted, the queued ones and the one being filled.
    EXPECT_LE(handed.load(), static_cast<int>(batch * (max_batches + 2)));
    {
      const std::lock_guard lock(stream.mutex);
      stream.go = true;
    }
    stream.let_go.notify_all();
    machine.join();
    EXPECT_EQ(handed.load(), count);
  }
  EXPECT_EQ(stream.converted, count);
}

}  // namespace
}  // namespace host
