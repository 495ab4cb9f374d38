// Libraries that SDL loads and that print their own complaints on standard
// error when there is no display or no sound card: several lines of noise
// around the one line the host prints about it.
#pragma once

namespace host {

// Before the video is opened: without WAYLAND_DISPLAY, Wayland is not the
// display the user means, so its client library's messages are dropped.
void quiet_wayland_messages();

// After SDL has chosen its audio driver: ALSA's messages are dropped (SDL
// reports what failed).
void quiet_alsa_messages(const char* audio_driver);

}  // namespace host
