// How closely two renders of one song agree: in rhythm (the rises of their
// loudness) and in harmony (the pitch classes they sound), window by window.
//
// Players differ in when a song starts and, by a little, in how fast it
// runs (a tick rate rounded to whole ticks a second, say), so the candidate
// is realigned to the reference at every window, within a bounded distance
// of where the previous window found it: a drifting tempo is followed, a
// note played at the wrong time is not forgiven.
#pragma once

#include <string>
#include <vector>

namespace song_compare {

// One render as a mono signal of full scale 1, the mean of its channels.
struct Audio {
  int rate_hz = 0;
  std::vector<float> samples;
};

// Reads a PCM WAV file (16-bit integer or 32-bit float, any channel count).
// On failure returns false and says why in `error`.
bool read_wav(const std::string& path, Audio& audio, std::string& error);

struct Options {
  double window_seconds = 5.0;        // the unit of comparison
  double search_seconds = 0.4;        // how far a window's offset may move from the previous one's
  double first_search_seconds = 1.0;  // around the start, once leading silence is cut
  double step_seconds = 0.020;        // loudness frames
  double align_grid_seconds = 0.001;
  double peak_tolerance = 0.05;  // a nearer alignment this much worse than the best one wins
  double silence_db = -60.0;     // quieter frames are silence
  double high_pass_hz = 10.0;    // takes out DC that nobody hears
};

// The signal as both measures read it: DC and subsonics removed by a
// first-order high-pass, and the leading silence cut off.
Audio prepare(const Audio& render, const Options& options = {});

struct WindowAgreement {
  double start_seconds = 0;   // in the reference, after its leading silence
  double offset_seconds = 0;  // where the candidate's matching window starts, relative
  double onset = 0;           // correlation of the loudness rises, -1..1
  double chroma = 0;          // mean cosine of the pitch-class profiles, 0..1
};

struct Agreement {
  std::vector<WindowAgreement> windows;  // those where the reference sounds
  double onset = 0;                      // means over the windows
  double chroma = 0;
};

// Compares two prepared renders at the same rate. Windows run through the
// reference as long as the candidate has sound to match them.
Agreement compare(const Audio& reference, const Audio& candidate, const Options& options = {});

// The loudness in dB of full scale, frame by frame (frames of
// `options.step_seconds`), over `seconds` from `start_seconds` on.
std::vector<double> loudness(const Audio& audio, double start_seconds, double seconds,
                             const Options& options = {});

}  // namespace song_compare
