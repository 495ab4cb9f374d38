// The window as the run sees it: a presenter that also plays the sound.
//
// The window, SDL and the X11 libraries live in a plugin, libintro_window.so
// next to the program, loaded only when a window is asked for; a headless
// run starts without them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/outputs/window_counters.h"
#include "host/pipeline/presenter.h"
#include "host/run/seeks.h"
#include "host/sound/audio_converter.h"
#include "host/timeline/timeline.h"
#include "host/video/video_settings.h"

namespace host {

// What the run tells the window before the show.
struct WindowSetup {
  // F10's recordings: their size and rate.
  VideoSettings recording;
  // The screen fills the window at 4:3 (--fill; F2 switches) rather than at
  // whole multiples of its pixels.
  bool fill = false;
  // A run writing files refuses seeks (its files would not be one stretch).
  bool seeks_allowed = true;
  // The menu's digit given on the command line (-1: none); the user's
  // first typed one otherwise (SeekSource::menu_digit).
  int menu_digit = -1;
  // The scenes for a menu digit (host/timeline/timeline.h), asked for when
  // the timeline keys first need them.
  std::function<Timeline(int menu_digit)> scan;
};

class WindowPresenter : public Presenter, public AudioSink, public SeekSource {
 public:
  virtual void set_up(WindowSetup setup) = 0;
  // Whether an audio device is open.
  virtual bool plays_sound() const = 0;
  // The sound of F10's recordings: a sink of the converter from power-on.
  virtual AudioSink& recording_sound() = 0;
  // The timeline keys (Pause/F9, F4 to F8, Home): a seek ends the machine's
  // run (MachineInput::give_up); the run then takes the frame asked for
  // (SeekSource::take_seek) and runs a fresh machine there, unseen until
  // it. Its sound stream begins then: a recording under way goes on with it.
  virtual void restart_sound() = 0;
  // The sound is over: what is queued plays out, and a recording under way
  // is completed.
  virtual void finish() = 0;
  virtual WindowCounters counters() const = 0;
  // Async-signal-safe: the next pacing point asks the machine to stop.
  virtual void request_stop_from_signal() = 0;
};

// Opens the window; null with the reason (no display, or the plugin missing).
std::unique_ptr<WindowPresenter> open_window(std::string& error);

}  // namespace host

// The plugin's entry: a new window (owned by the caller) or null with `error`.
extern "C" host::WindowPresenter* intro_open_window(std::string& error);
