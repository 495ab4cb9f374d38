// Pacing and leaving the show: what every scene loop calls.
#pragma once

#include <stdint.h>

namespace intro {

struct Intro;

// count (at least 1) times: wait for the retrace, then test the keyboard.
void wait_frames(Intro& intro, uint16_t count);
// Enters shut_down when a key waits; consumes nothing.
void key_abort_check(Intro& intro);
// Stops the music, takes the key, returns to text mode and ends the program.
[[noreturn]] void shut_down(Intro& intro);

}  // namespace intro
