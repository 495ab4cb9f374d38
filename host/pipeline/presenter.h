// The one part of a run's host that shows the show and keeps its time: a
// window, the headless runner or the page. The pipeline (host/pipeline/pipeline.h)
// hands it what the PC hands up, once every output has had it.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/host_link.h"

namespace host {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Whether it shows the picture of this retrace.
  virtual bool wants_picture(int64_t frame_number) const {
    (void)frame_number;
    return false;
  }
  virtual void present(const pc::Picture& picture) { (void)picture; }
  virtual void console_output(std::string_view bytes) { (void)bytes; }
  // See pc::HostLink: a real-time presenter may wait for keys that are not
  // scheduled, and sleeps in `pace`.
  virtual bool real_time() const { return false; }
  virtual void pace(int64_t now_ns, pc::MachineInput& input) {
    (void)now_ns;
    (void)input;
  }
};

}  // namespace host
