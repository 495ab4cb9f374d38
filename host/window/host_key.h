// The keys the window keeps for itself: they never reach the machine.
#pragma once

namespace host {

enum class HostKey {
  none,            // the machine's
  help,            // F1: the window's keys over the screen, and away
  fullscreen,      // F11, Alt+Enter
  fill,            // F2: the screen fills the window at 4:3, or whole multiples
  screenshot,      // F12
  record,          // F10
  pause,           // Pause, F9: picture and sound stop and go on
  step,            // F4, while paused: one frame on
  back,            // F5: 10 s back
  forward,         // F6: 10 s on
  previous_scene,  // F7: the start of this scene, or of the one before
  next_scene,      // F8
  restart,         // Home: the show again from the title
};

}  // namespace host
