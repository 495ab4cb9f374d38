// The sound of a stretch the machine runs unseen (--from, a seek): converted
// on a thread of its own while the machine runs on, so that reaching a
// moment far into the show costs the machine's time, not the machine's and
// the resampler's one after the other. The converter sees the same blocks
// in the same order as ever, so its stream is the same, sample for sample.
// From the run's start on (and before anything else is done with the
// stream's sinks) the blocks go to the stream on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "host/pipeline.h"

namespace host {

class CatchUpSound : public AudioBlockSink {
 public:
  // Blocks that end by `start_ns` are converted by the thread.
  CatchUpSound(AudioBlockSink& stream, int64_t start_ns);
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
  void convert_queued();

  AudioBlockSink& stream_;
  const int64_t start_ns_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Block> blocks_;
  bool done_ = false;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace host
