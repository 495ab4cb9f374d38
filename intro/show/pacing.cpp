#include "intro/show/pacing.h"

#include "intro/display/display.h"
#include "intro/display/hardware.h"
#include "intro/intro.h"
#include "pc/face.h"

namespace intro {

namespace {
constexpr uint8_t key_waiting = 0xFF;  // DOS input status
// The normal end sets no status of its own; DOS is handed 0.
constexpr uint8_t normal_exit_status = 0;
}  // namespace

void wait_frames(Intro& intro, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    wait_retrace();
    key_abort_check(intro);
  }
}

void key_abort_check(Intro& intro) {
  if (face::dos_input_status() == key_waiting) shut_down(intro);
}

void shut_down(Intro& intro) {
  stop_replay(intro.music);
  // Take the key that ended the show, so it does not reach DOS afterwards.
  (void)face::dos_read_char_no_echo();
  set_video_mode(mode::text);
  face::dos_terminate(normal_exit_status);
}

}  // namespace intro
