/*
 * Copies incoming blocks into batches and passes them through a bounded queue to a worker thread,
 * which feeds the stream and returns used batches for refilling. The first block that ends too
 * late, or `finish`, drains the queue and joins the worker. From then on the caller feeds the
 * stream itself, so the two threads never call it at once.
 */
#include "host/sound/catch_up_sound.h"

#include <algorithm>

namespace host {

CatchUpSound::CatchUpSound(AudioBlockSink& stream, int64_t start_ns, size_t batch_blocks,
                           size_t max_batches)
    : stream_(stream),
      start_ns_(start_ns),
      batch_blocks_(std::max<size_t>(batch_blocks, 1)),
      max_batches_(std::max<size_t>(max_batches, 1)) {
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
  if (filling_.used == filling_.blocks.size()) filling_.blocks.emplace_back();
  Block& copy = filling_.blocks[filling_.used++];
  copy.samples.assign(block.samples, block.samples + block.frames * 2);
  // This copies the caller's `samples` pointer too; `convert_queued` points it at the copy before
  // use.
  copy.block = block;
  if (filling_.used == batch_blocks_) hand_over();
}

void CatchUpSound::hand_over() {
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return batches_.size() < max_batches_; });
    batches_.push_back(std::move(filling_));
    // Moving a Batch leaves its `used` count unchanged, so it is reset here.
    filling_ = Batch{};
    if (!spare_.empty()) {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  queued_.notify_one();
}

void CatchUpSound::finish() {
  if (finished_) return;
  finished_ = true;
  if (!thread_.joinable()) return;
  // With batches of 32, 70 blocks leave 6 here, to be queued before `done_` lets the thread stop.
  if (filling_.used > 0) hand_over();
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  queued_.notify_one();
  thread_.join();
}

void CatchUpSound::convert_queued() {
  for (;;) {
    Batch next;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return done_ || !batches_.empty(); });
      if (batches_.empty()) return;  // done, and nothing left
      next = std::move(batches_.front());
      batches_.pop_front();
    }
    // Signalled before converting, so one batch beyond `max_batches_` can be in work.
    room_.notify_one();
    for (size_t i = 0; i < next.used; ++i) {
      Block& block = next.blocks[i];
      block.block.samples = block.samples.data();
      stream_.audio_block(block.block);
    }
    next.used = 0;
    const std::lock_guard lock(mutex_);
    spare_.push_back(std::move(next));
  }
}

}  // namespace host
