// The window's sound: the converted stream (host/sound/audio_converter.h)
// queued to an SDL audio device, and the machine paced by it.
//
// Once sound flows, the pacing keeps the virtual clock in step with the
// device rather than the wall clock: it waits until the device has no more
// than a short lead queued, so the machine runs exactly as fast as the
// device plays (no drift, however long the show runs) and the sound is at
// most 40 ms behind the picture. Without a device the show runs silent,
// paced by the wall clock through host/pipeline/pacer.h (the page's pacer),
// as it is for a while when the device stops playing, and for good when it
// goes away. The clock is a WallClock, which the tests replace.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/outputs/window_counters.h"
#include "host/pipeline/pacer.h"
#include "host/sound/audio_converter.h"
#include "host/sound/audio_fifo.h"
#include "host/window/wall_clock.h"

namespace host {

class DeviceSound {
 public:
  // Longest sleep between two looks at the window's events.
  static constexpr std::chrono::milliseconds sleep_slice{4};

  explicit DeviceSound(WallClock& clock);
  ~DeviceSound();  // closes the device
  DeviceSound(const DeviceSound&) = delete;
  DeviceSound& operator=(const DeviceSound&) = delete;

  // Opens the device and starts it; without one (said in a line on standard
  // error) the show runs silent.
  void open();
  void close();
  bool plays() const { return device_ != 0; }
  // The device (0: none).
  uint32_t device() const { return device_; }
  // The device failed or went away: the show goes on silent.
  void lose(const char* why);

  // Queues sound for the device.
  void queue(const int16_t* samples, size_t frames);
  // Frames queued and not yet played.
  size_t queued_frames() const;
  // The sound is over: what is queued plays out, and the silence after it
  // is no underrun.
  void finish() { fifo_.end(); }
  // The sound fades out and waits (a pause, a seek), or comes on where it
  // stopped.
  void hold(bool held) { fifo_.hold(held); }
  // What is held is never heard: the sound comes up afresh with the next
  // that is queued.
  void drop_held();
  // A fresh machine's sound begins, from silence, held while `paused`.
  void restart(bool paused);
  int64_t underruns() const { return fifo_.underruns(); }

  // Whether the device paces the machine now: it is open, sound came, and
  // it has not been given up on for a while.
  bool paces() const { return plays() && fed_ && !stalled(); }
  // How late the machine has come to this retrace: with the device's queue
  // below the lead (and by the silence it played meanwhile), or past the
  // wall time that `now_ns` stands for.
  std::chrono::nanoseconds device_lateness();
  std::chrono::nanoseconds wall_clock_lateness(int64_t now_ns) const;

  // Looks at the window's events while the pacing waits; true when the
  // machine is to go on at once.
  using Events = std::function<bool()>;
  // Waits until the device is down to the lead. False when the device went
  // away or stopped playing meanwhile (it is then left alone for a second,
  // and the wall clock paces).
  bool pace_by_device(const Events& events);
  // Waits until the wall clock reaches virtual time `now_ns`.
  void pace_by_wall_clock(int64_t now_ns, const Events& events);
  // Virtual time jumped, or the machine was held: the wall clock's pacing
  // counts afresh.
  void new_epoch() { ++pacer_epoch_; }

  // Whether a device played, its underruns and its lead.
  void add_counters(WindowCounters& counters) const;

 private:
  static void play(void* sound, uint8_t* stream, int bytes);
  bool stalled() const;

  WallClock& clock_;
  WallClock::time_point clock_origin_;
  // Paces by the wall clock while no sound does; each stretch of it is a
  // new epoch, anchored afresh.
  Pacer pacer_;
  int pacer_epoch_ = 0;

  // The device, and how much it may hold when the machine goes on.
  uint32_t device_ = 0;
  bool opened_ = false;
  AudioFifo fifo_{AudioConverter::channels};
  size_t lead_frames_ = 0;
  double device_buffer_ms_ = 0;
  bool fed_ = false;
  WallClock::time_point retry_at_{};
  // The device's silence already counted as lateness of a picture.
  int64_t starved_seen_ = 0;
  size_t queued_max_ = 0;
};

}  // namespace host
