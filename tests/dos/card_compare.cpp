// card_compare: the card scenarios (card_scenarios.h) as the stand-in PC's
// card and DOSBox's card played them, compared scene by scene: level, pitch
// and envelope. Prints one line per measurement, ours and DOSBox's, and the
// verdict; exits 1 when a measurement leaves what is expected of it.
//
//   card_compare OURS.raw DOSBOX.wav
//
// OURS.raw is raw 16-bit stereo at 44.1 kHz; DOSBOX.wav is DOSBox's wave
// capture, which must hold the same. Each scene is found by its marker, in
// each file on its own, so that where the capture starts and DOSBox's drift
// against its timeline do not matter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/dos/card_scenarios.h"

namespace {

using namespace card_scenarios;

constexpr double rate_hz = 44100;
constexpr int marker_threshold = 1000;
constexpr double silent_db = -120;
constexpr double silent_below_db = -85;

struct Stream {
  std::vector<int16_t> samples;  // left, right
  size_t frames() const { return samples.size() / 2; }
  double at(size_t frame, int channel) const { return samples[2 * frame + channel]; }
};

std::vector<uint8_t> read_all(const char* path, bool& read) {
  std::ifstream in(path, std::ios::binary);
  read = static_cast<bool>(in);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t little_endian(const std::vector<uint8_t>& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

void decode(const std::vector<uint8_t>& bytes, size_t first, size_t end, Stream& stream) {
  stream.samples.resize((end - first) / 2);
  for (size_t i = 0; i < stream.samples.size(); ++i) {
    stream.samples[i] = static_cast<int16_t>(little_endian(bytes, first + 2 * i, 2));
  }
}

bool read_raw(const char* path, Stream& stream) {
  bool read = false;
  const std::vector<uint8_t> bytes = read_all(path, read);
  if (read) decode(bytes, 0, bytes.size(), stream);
  return read;
}

// A WAV file's data chunk, which must be 16-bit stereo PCM at 44.1 kHz.
bool read_wav(const char* path, Stream& stream) {
  bool read = false;
  const std::vector<uint8_t> bytes = read_all(path, read);
  if (!read) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return false;
  }
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) ||
      std::memcmp(&bytes[8], "WAVE", 4)) {
    std::fprintf(stderr, "%s: not a WAV file\n", path);
    return false;
  }
  bool format_seen = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = little_endian(bytes, at + 4, 4);
    if (!std::memcmp(&bytes[at], "fmt ", 4) && size >= 16 && at + 8 + size <= bytes.size()) {
      const uint32_t tag = little_endian(bytes, at + 8, 2);
      const uint32_t channels = little_endian(bytes, at + 10, 2);
      const uint32_t rate = little_endian(bytes, at + 12, 4);
      const uint32_t bits = little_endian(bytes, at + 22, 2);
      if (tag != 1 || channels != 2 || rate != rate_hz || bits != 16) {
        std::fprintf(stderr,
                     "%s: format %u, %u channels at %u Hz, %u bits, not 16-bit stereo PCM at "
                     "%.0f Hz\n",
                     path, tag, channels, rate, bits, rate_hz);
        return false;
      }
      format_seen = true;
    } else if (!std::memcmp(&bytes[at], "data", 4) && format_seen) {
      if (size > bytes.size() - at - 8) {
        std::fprintf(stderr, "%s: the data runs %zu bytes past the file's end\n", path,
                     size - (bytes.size() - at - 8));
        return false;
      }
      decode(bytes, at + 8, at + 8 + size, stream);
      return true;
    }
    at += 8 + static_cast<size_t>(size) + (size & 1);
  }
  std::fprintf(stderr, "%s: no format and data chunks\n", path);
  return false;
}

size_t frame_of_ms(double ms) {
  return static_cast<size_t>(std::max(0.0, ms) * rate_hz / 1000);
}

// A stretch of one scene's body, in ms from the body's start.
struct Window {
  const Stream& stream;
  size_t body;  // the body's first frame
  size_t first(double from_ms) const { return body + frame_of_ms(from_ms); }
  size_t last(double to_ms) const { return std::min(stream.frames(), body + frame_of_ms(to_ms)); }

  double rms_db(int channel, double from_ms, double to_ms) const {
    double sum = 0;
    const size_t a = first(from_ms), b = last(to_ms);
    for (size_t i = a; i < b; ++i) sum += stream.at(i, channel) * stream.at(i, channel);
    const double rms = b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
    // Below 1.8 LSB RMS counts as silence (a voice at volume 0 can still
    // leave -1 LSB behind on a negative byte).
    const double db = rms > 0 ? 20 * std::log10(rms / 32768) : silent_db;
    return db < silent_below_db ? silent_db : db;
  }
  double mean(int channel, double from_ms, double to_ms) const {
    double sum = 0;
    const size_t a = first(from_ms), b = last(to_ms);
    for (size_t i = a; i < b; ++i) sum += stream.at(i, channel);
    return b > a ? sum / static_cast<double>(b - a) : 0;
  }
  // From rising zero crossings of the two channels' sum, less its mean.
  double pitch_hz(double from_ms, double to_ms) const {
    const size_t a = first(from_ms), b = last(to_ms);
    const double offset = mean(0, from_ms, to_ms) + mean(1, from_ms, to_ms);
    double first_crossing = -1, last_crossing = -1;
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i) {
      const double x0 = stream.at(i - 1, 0) + stream.at(i - 1, 1) - offset;
      const double x1 = stream.at(i, 0) + stream.at(i, 1) - offset;
      if (x0 < 0 && x1 >= 0) {
        const double when = static_cast<double>(i - 1) + x0 / (x0 - x1);
        if (first_crossing < 0) first_crossing = when;
        last_crossing = when;
        ++crossings;
      }
    }
    return crossings > 1 ? (crossings - 1) * rate_hz / (last_crossing - first_crossing) : 0;
  }
  // The ms from `from_ms` until the left channel's level (in 2 ms steps)
  // first comes within `within_db` of `target_db`.
  double time_to_db(double from_ms, double to_ms, double target_db, double within_db) const {
    for (double ms = from_ms; ms + 2 <= to_ms; ms += 0.5) {
      if (std::fabs(rms_db(0, ms, ms + 2) - target_db) <= within_db) return ms - from_ms;
    }
    return -1;
  }
};

// The two cards' volume laws, for the differences they explain. The GF1's
// (InterWave guide; DOSBox's source keeps it as the "original amplification
// routine"): (256 + m) x 2^e / 2^24 for a 12-bit volume e:m, linear within
// each octave. DOSBox's: a pure exponential of 0.0235 dB a step, 1 at 4095.
double card_gain(int volume) {
  volume = std::max(volume, 0);
  return (256 + (volume & 0xFF)) * std::ldexp(1.0, (volume >> 8) - 24);
}
double dosbox_gain(double volume) {
  return std::pow(1.002709201, -(4095 - volume));
}
// Pan takes volume steps off the far side: ours whole steps from the
// InterWave guide's table, DOSBox's -128 log2(side / 15) unrounded (0 at the
// extremes: DOSBox 0.74 leaves the far side at full level there).
constexpr int pan_steps[16] = {0,   13,  26,  41,  57,  75,  94,  116,
                               141, 169, 203, 244, 297, 372, 500, -1};
double card_side_gain(int volume, int steps) {
  return steps < 0 ? 0 : card_gain(volume - steps);
}
double dosbox_side_gain(int volume, int side) {  // side: 15 - pan for the left
  return dosbox_gain(volume - (side > 0 ? -128 * std::log2(side / 15.0) : 0));
}
double db_ratio(double ours, double dosbox) {
  return 20 * std::log10(ours / dosbox);
}

// The first frame at or after `from` where either channel passes the
// marker's threshold.
size_t find_marker(const Stream& stream, size_t from) {
  for (size_t i = from; i < stream.frames(); ++i) {
    if (std::abs(stream.at(i, 0)) > marker_threshold ||
        std::abs(stream.at(i, 1)) > marker_threshold) {
      return i;
    }
  }
  return stream.frames();
}

std::string scene_name(const Scene& scene) {
  char text[64];
  switch (scene.kind) {
    case Kind::volume:
      std::snprintf(text, sizeof text, "volume %04Xh", scene.value);
      break;
    case Kind::pan:
      std::snprintf(text, sizeof text, "pan %d", scene.value);
      break;
    case Kind::ramp_up:
      std::snprintf(text, sizeof text, "ramp up, rate %02Xh", scene.value);
      break;
    case Kind::ramp_down:
      std::snprintf(text, sizeof text, "ramp down, rate %02Xh", scene.value);
      break;
    case Kind::ramp_rewritten:
      std::snprintf(text, sizeof text, "ramp up, rate %02Xh, volume rewritten", scene.value);
      break;
    case Kind::loop_forward:
      return "forward loop";
    case Kind::loop_bidirectional:
      return "bidirectional loop";
    case Kind::rollover:
      return "rollover past the end";
    case Kind::stop_at_end:
      return "stop at the end";
    case Kind::note_cut:
      return "frozen (frequency 0)";
    case Kind::sixteen_bit:
      return "16-bit voice";
    case Kind::voices:
      std::snprintf(text, sizeof text, "%d active voices", scene.value);
      break;
    case Kind::player_passes:
      return "fade pass, update pass 1 ms later";
  }
  return text;
}

// What one measurement may differ by, and why.
struct Measure {
  std::string name;
  double ours;
  double dosbox;
  double tolerance;         // |ours - dosbox - expected| at most this
  double expected;          // the difference the two models' documented rules give
  std::string cause = "";   // what makes the expected difference, if anything
  double noticeable = 0.1;  // a difference named by its cause from this size on
};

std::vector<Measure> measure(const Scene& scene, const Window& o, const Window& d) {
  std::vector<Measure> m;
  const double end = scene.body_ms;
  // Levels: within 0.1 dB of what the two volume laws make of it.
  auto level = [&](const char* name, int channel, double from, double to, double expected) {
    m.push_back({name, o.rms_db(channel, from, to), d.rms_db(channel, from, to), 0.1, expected,
                 std::fabs(expected) >= 0.1 ? "volume law" : ""});
  };
  auto pitch = [&](double from, double to) {
    const double ours = o.pitch_hz(from, to);
    // DOSBox steps its voices at its own 44.1 kHz, by the step scaled and
    // truncated to 1/512 sample: a little flat except at 14 voices (44100 Hz).
    m.push_back({"pitch Hz", ours, d.pitch_hz(from, to), std::max(0.5, ours * 0.002), 0,
                 "DOSBox's step truncated", 0.1});
  };
  const int steady = steady_volume >> 4;
  const double steady_law = db_ratio(card_gain(steady), dosbox_gain(steady));
  switch (scene.kind) {
    case Kind::volume: {
      const int volume = scene.value >> 4;
      level("left dB", 0, 20, end - 10, db_ratio(card_gain(volume), dosbox_gain(volume)));
      pitch(20, end - 10);
      break;
    }
    case Kind::sixteen_bit:
    case Kind::loop_forward:
    case Kind::loop_bidirectional:
    case Kind::voices:
      level("left dB", 0, 20, end - 10, steady_law);
      pitch(20, end - 10);
      break;
    case Kind::pan: {
      const int pan = scene.value;
      const double left = card_side_gain(steady, pan_steps[pan]);
      const double right = card_side_gain(steady, pan_steps[15 - pan]);
      for (int channel : {0, 1}) {
        const double ours = channel == 0 ? left : right;
        const char* name = channel == 0 ? "left dB" : "right dB";
        if (ours == 0) {
          // Ours is silent there; DOSBox 0.74 plays the far side as loud as
          // the near one at pan 0 and 15.
          m.push_back({name, o.rms_db(channel, 20, end - 10), d.rms_db(channel, 20, end - 10), 0.1,
                       silent_db - d.rms_db(1 - channel, 20, end - 10),
                       "DOSBox 0.74: far side at full level"});
          continue;
        }
        const double dosbox = dosbox_side_gain(steady, channel == 0 ? 15 - pan : pan);
        level(name, channel, 20, end - 10, db_ratio(ours, dosbox));
      }
      break;
    }
    case Kind::ramp_up:
    case Kind::ramp_down:
    case Kind::ramp_rewritten: {
      // The ramps run between 800h and F00h, octave boundaries where the
      // laws agree; a ramp ends within one step interval of DOSBox's, which
      // spreads each step over its interval's frames.
      const int low = 0x800, high = 0xF00;
      const int start = scene.kind == Kind::ramp_down ? high : low;
      const int finish = scene.kind == Kind::ramp_down ? low : high;
      level("start dB", 0, 20, ramp_start_ms - 10, db_ratio(card_gain(start), dosbox_gain(start)));
      level("end dB", 0, end - 100, end - 10, db_ratio(card_gain(finish), dosbox_gain(finish)));
      const double step_interval_ms = (1 << (3 * (scene.value >> 6))) * 20 * 1000.0 / 617400;
      const double tolerance = std::max(3.0, step_interval_ms + 2);
      const double from = scene.kind == Kind::ramp_rewritten ? volume_rewrite_at_ms : ramp_start_ms;
      double done[2];
      double half[2];
      const Window* windows[2] = {&o, &d};
      for (int k = 0; k < 2; ++k) {
        const Window& w = *windows[k];
        const double start_db = w.rms_db(0, 20, ramp_start_ms - 10);
        const double end_db = w.rms_db(0, end - 100, end - 10);
        half[k] = w.time_to_db(ramp_start_ms, end, (start_db + end_db) / 2, 1.0);
        done[k] = w.time_to_db(from, end, end_db, 0.5);
      }
      const char* cause = tolerance > 3 ? "ramp steps" : "";
      // A ramp at the lowest rate scale passes half way within one 2 ms
      // window: only its end is timed.
      if ((scene.value >> 6) > 0 && scene.kind != Kind::ramp_rewritten) {
        m.push_back({"ms to half way (dB)", half[0], half[1], tolerance, 0, cause, 3});
      }
      m.push_back({"ms to the end level", done[0], done[1], tolerance, 0, cause, 3});
      break;
    }
    case Kind::rollover:
      pitch(30, end - 10);
      level("left dB", 0, 30, end - 10, steady_law);
      break;
    case Kind::stop_at_end:
    case Kind::note_cut: {
      const double from = scene.kind == Kind::note_cut ? ramp_start_ms + 50 : 50;
      auto dc_db = [&](const Window& w) {
        const double dc = std::fabs(w.mean(0, from, end - 10));
        return dc > 0.5 ? 20 * std::log10(dc / 32768) : silent_db;
      };
      if (scene.kind == Kind::note_cut) {
        // Both hold the byte they froze on (+-40h) at their volume.
        m.push_back({"held DC dB", dc_db(o), dc_db(d), 0.1, steady_law});
      } else {
        // Ours adds the byte it stopped on (40h) at its volume, as the
        // card's documentation says; DOSBox silences a voice whose voice
        // and ramp are both stopped.
        m.push_back({"held DC dB", dc_db(o), dc_db(d), 0.1,
                     20 * std::log10(0x4000 * card_gain(steady) / 32768) - silent_db,
                     "DOSBox: stopped is silent"});
      }
      break;
    }
    case Kind::player_passes: {
      const int volume = player_volume >> 4;
      const double law = db_ratio(card_side_gain(volume, pan_steps[player_pan]),
                                  dosbox_side_gain(volume, 15 - player_pan));
      level("steady dB", 0, 20, player_pass_at_ms[0] - 10, law);
      // How long the voice is more than 6 dB down (1 ms windows, 0.25 ms
      // apart), and that it is back 6 ms after the fade. DOSBox applies
      // register writes at its 1 ms mixing steps, so its dip can be a step
      // longer or shorter.
      for (int at : player_pass_at_ms) {
        double down_ms[2] = {0, 0};
        double after_db[2] = {0, 0};
        const Window* windows[2] = {&o, &d};
        for (int k = 0; k < 2; ++k) {
          const double steady_db = windows[k]->rms_db(0, 20, player_pass_at_ms[0] - 10);
          for (double ms = at - 1; ms < at + 10; ms += 0.25) {
            if (windows[k]->rms_db(0, ms, ms + 1) < steady_db - 6) down_ms[k] += 0.25;
          }
          after_db[k] = windows[k]->rms_db(0, at + 6, at + 16) - steady_db;
        }
        m.push_back({"ms 6 dB down at " + std::to_string(at), down_ms[0], down_ms[1], 1.25, 0,
                     "1 ms steps", 0.5});
        m.push_back({"dB 6 ms after " + std::to_string(at), after_db[0], after_db[1], 0.2, 0});
      }
      break;
    }
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: card_compare OURS.raw DOSBOX.wav\n");
    return 2;
  }
  Stream ours, dosbox;
  if (!read_raw(argv[1], ours)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  if (!read_wav(argv[2], dosbox)) return 2;
  size_t ours_at = 0, dosbox_at = 0;
  int failures = 0;
  std::printf("%-40s %-24s %10s %10s %8s  %s\n", "scene", "measure", "ours", "DOSBox", "diff",
              "verdict");
  for (int i = 0; i < scene_count; ++i) {
    const Scene& scene = scenes[i];
    const size_t search = i == 0 ? 0 : frame_of_ms(scene_start_ms(i) - scene_start_ms(i - 1) - 60);
    ours_at = find_marker(ours, i == 0 ? 0 : ours_at + search);
    dosbox_at = find_marker(dosbox, i == 0 ? 0 : dosbox_at + search);
    if (ours_at >= ours.frames() || dosbox_at >= dosbox.frames()) {
      std::printf("%s: no marker found (ours %zu, DOSBox %zu)\n", scene_name(scene).c_str(),
                  ours_at, dosbox_at);
      return 1;
    }
    const Window o{ours, ours_at + frame_of_ms(body_offset_ms)};
    const Window d{dosbox, dosbox_at + frame_of_ms(body_offset_ms)};
    for (const Measure& m : measure(scene, o, d)) {
      const double difference = m.ours - m.dosbox;
      const bool agrees = std::fabs(difference - m.expected) <= m.tolerance;
      if (!agrees) ++failures;
      const bool differs = std::fabs(difference) > m.noticeable;
      std::printf("%-40s %-24s %10.2f %10.2f %8.2f  %s\n", scene_name(scene).c_str(),
                  m.name.c_str(), m.ours, m.dosbox, difference,
                  !agrees                       ? "UNEXPECTED"
                  : differs && !m.cause.empty() ? m.cause.c_str()
                  : std::fabs(difference) > 0.1 ? "same (within tolerance)"
                                                : "same");
    }
  }
  std::printf("%d measurements differ from what the two models' rules give\n", failures);
  return failures ? 1 : 0;
}
