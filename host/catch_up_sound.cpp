#include "host/catch_up_sound.h"

namespace host {

CatchUpSound::CatchUpSound(AudioBlockSink& stream, int64_t start_ns)
    : stream_(stream), start_ns_(start_ns) {
  if (start_ns_ > 0) thread_ = std::thread([this] { convert_queued(); });
}

CatchUpSound::~CatchUpSound() {
  finish();
}

void CatchUpSound::audio_block(const pc::AudioBlock& block) {
  if (finished_ || !thread_.joinable() || block.end_ns > start_ns_) {
    finish();
    stream_.audio_block(block);
    return;
  }
  // The machine's samples are its own only until the call returns.
  Block copy{std::vector<int16_t>(block.samples, block.samples + block.frames * 2), block};
  {
    const std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(copy));
  }
  queued_.notify_one();
}

void CatchUpSound::finish() {
  if (finished_) return;
  finished_ = true;
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  queued_.notify_one();
  thread_.join();
}

void CatchUpSound::convert_queued() {
  for (;;) {
    Block next;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return done_ || !blocks_.empty(); });
      if (blocks_.empty()) return;  // done, and nothing left
      next = std::move(blocks_.front());
      blocks_.pop_front();
    }
    next.block.samples = next.samples.data();
    stream_.audio_block(next.block);
  }
}

}  // namespace host
