// The card's sound converted on a thread of its own while the machine runs
// on, so that a run costs the machine's time, not the machine's and the
// resampler's (and its sinks') one after the other. Used for the stretch a
// run starts with unseen (--from, a seek). The converter sees the same
// blocks in the same order as ever, so its stream is the same, sample for
// sample.
// Blocks that end after `start_ns` go to the stream on the caller's thread,
// once everything queued before them is converted. The blocks are handed
// over `batch_blocks` at a time, so that the two threads meet a few times a
// second rather than at every block, and at most `max_batches` wait: a
// machine that runs ahead of the converter waits for room, so memory stays
// the same however long the run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "host/pipeline/pipeline.h"

namespace host {

class CatchUpSound : public AudioBlockSink {
 public:
  // Every block of the run, however long, is converted by the thread.
  static constexpr int64_t whole_run = std::numeric_limits<int64_t>::max();
  static constexpr size_t default_batch_blocks = 32;
  static constexpr size_t default_max_batches = 8;

  // Blocks that end by `start_ns` are converted by the thread.
  CatchUpSound(AudioBlockSink& stream, int64_t start_ns, size_t batch_blocks = default_batch_blocks,
               size_t max_batches = default_max_batches);
  ~CatchUpSound() override;  // waits for what is queued
  CatchUpSound(const CatchUpSound&) = delete;
  CatchUpSound& operator=(const CatchUpSound&) = delete;

  void audio_block(const pc::AudioBlock& block) override;
  // Waits until the thread has converted everything queued; from then on
  // every block is converted at once.
  void finish();

 private:
  struct Block {
    std::vector<int16_t> samples;
    pc::AudioBlock block;
  };
  // Blocks in the order they came; `used` of them hold sound, the rest are
  // buffers kept for the next ones.
  struct Batch {
    std::vector<Block> blocks;
    size_t used = 0;
  };
  void hand_over();
  void convert_queued();

  AudioBlockSink& stream_;
  const int64_t start_ns_;
  const size_t batch_blocks_;
  const size_t max_batches_;
  Batch filling_;  // the caller's own
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable room_;
  std::deque<Batch> batches_;
  // Batches the thread is done with, for the caller to fill again.
  std::vector<Batch> spare_;
  bool done_ = false;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace host
