// A run shown from one retrace on, as a seek wants it: the machine runs from
// power-on as always, and until that retrace nothing reaches the host: no
// pictures (they are not even rendered), no sound and no pacing, so the
// machine runs flat out. From there on everything passes, exactly as in a
// run shown from the start.
#pragma once

#include <cstdint>

#include "pc/host_link.h"

namespace web {

class ShowFrom : public pc::HostLink {
 public:
  ShowFrom(pc::HostLink& host, int64_t first_frame);

  bool wants_picture(int64_t frame_number) const override {
    return frame_number >= first_frame_ && host_.wants_picture(frame_number);
  }
  void present(const pc::Picture& picture) override { host_.present(picture); }
  void console_output(std::string_view bytes) override { host_.console_output(bytes); }
  // Sound from the first frame's retrace on: blocks never straddle a
  // retrace, so whole blocks are kept or dropped.
  void audio(const pc::AudioBlock& block) override {
    if (block.end_ns > start_ns_) host_.audio(block);
  }
  bool real_time() const override { return host_.real_time(); }
  void pace(int64_t now_ns, pc::MachineInput& input) override {
    if (now_ns >= start_ns_) host_.pace(now_ns, input);
  }

 private:
  pc::HostLink& host_;
  int64_t first_frame_;
  int64_t start_ns_;
};

}  // namespace web
