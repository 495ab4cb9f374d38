// How the PC talks to the host it is shown on: pictures, sound and console
// output out, keys and stop requests in, and pacing against the wall clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/audio_block.h"
#include "pc/picture.h"

namespace pc {

// What a host may do to the machine while it is called back.
class MachineInput {
 public:
  virtual ~MachineInput() = default;
  virtual void press_key(uint8_t ascii, uint8_t scan_code) = 0;
  // The window was closed or the user interrupted the run: the show ends as
  // from a key once the music runs, at once before that.
  virtual void request_stop() = 0;
  // The host gives up on the program (it ran past its time): the run ends
  // at the next contact with `exit_status` and `message`.
  virtual void give_up(const std::string& message, int exit_status) = 0;
};

class HostLink {
 public:
  virtual ~HostLink() = default;
  // Whether the host needs the picture of this retrace; pictures nobody
  // looks at are not rendered.
  virtual bool wants_picture(int64_t frame_number) const {
    (void)frame_number;
    return true;
  }
  // Every vertical retrace the host wants: the picture on the screen.
  virtual void present(const Picture& picture) { (void)picture; }
  // Bytes the program printed through DOS.
  virtual void console_output(std::string_view bytes) { (void)bytes; }
  // The sound since the last call, in blocks of one rate each: at every
  // retrace (before `pace`) and once more when the run ends. The samples are
  // the machine's until the call returns.
  virtual void audio(const AudioBlock& block) { (void)block; }
  // True for a host that runs in real time (a window); such a host may wait
  // for keys that are not scheduled.
  virtual bool real_time() const { return false; }
  // Called at every retrace and while the program waits for a key: a
  // real-time host sleeps until the wall clock reaches `now_ns` and passes
  // on what the user did.
  virtual void pace(int64_t now_ns, MachineInput& input) {
    (void)now_ns;
    (void)input;
  }
};

}  // namespace pc
