// sound_match: whether DOSBox played the stand-in PC's music.
//
//   sound_match STANDIN.wav DOSBOX.wav
//
// STANDIN.wav is the stand-in's --wav, DOSBOX.wav DOSBox's wave capture (both
// 16-bit PCM). Both become loudness envelopes (RMS over 50 ms). The stand-in's
// starts at power-on, DOSBox's when the capture was started, at the pause
// before the program, which is as far from the music as the stand-in's start
// or (by when the pause ended) somewhat further; so for each of six 5 s
// stretches of the stand-in's sound the lag with the best correlation is
// searched, from 1 s earlier to 20 s later. Prints each stretch's lag and
// correlation; exits 0 when more than half of the stretches correlate at 0.7
// or better.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double window_seconds = 0.05;
constexpr double stretch_seconds = 5.0;
constexpr int stretches = 6;
constexpr double longest_lag_seconds = 20.0;
constexpr double earliest_lag_seconds = 1.0;
// A beat off gives about 0.6; aligned, the two machines' sound gives 0.8.
constexpr double required_correlation = 0.7;

std::vector<uint8_t> read_all(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int16_t sample_at(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
}

// RMS of the channels' mean over consecutive windows.
std::vector<double> envelope(const std::vector<uint8_t>& bytes, size_t first, size_t end,
                             int rate_hz, int channels) {
  const size_t frame_bytes = 2u * channels;
  const auto window = static_cast<size_t>(rate_hz * window_seconds);
  std::vector<double> levels;
  double sum = 0;
  size_t in_window = 0;
  for (size_t at = first; at + frame_bytes <= end; at += frame_bytes) {
    double mixed = 0;
    for (int c = 0; c < channels; ++c) mixed += sample_at(bytes, at + 2u * c);
    mixed /= channels * 32768.0;
    sum += mixed * mixed;
    if (++in_window == window) {
      levels.push_back(std::sqrt(sum / static_cast<double>(window)));
      sum = 0;
      in_window = 0;
    }
  }
  return levels;
}

bool wav_envelope(const std::vector<uint8_t>& wav, std::vector<double>& levels) {
  if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) || std::memcmp(&wav[8], "WAVE", 4)) {
    return false;
  }
  int rate_hz = 0;
  int channels = 0;
  for (size_t at = 12; at + 8 <= wav.size();) {
    const uint32_t size = wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | wav[at + 7] << 24;
    if (!std::memcmp(&wav[at], "fmt ", 4) && size >= 16) {
      channels = sample_at(wav, at + 10);
      rate_hz = static_cast<int>(wav[at + 12] | wav[at + 13] << 8 | wav[at + 14] << 16);
      if (sample_at(wav, at + 22) != 16) return false;
    } else if (!std::memcmp(&wav[at], "data", 4) && rate_hz > 0 && channels > 0) {
      levels =
          envelope(wav, at + 8, std::min<size_t>(wav.size(), at + 8 + size), rate_hz, channels);
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b, size_t at,
                   size_t count) {
  double mean_a = 0, mean_b = 0;
  for (size_t i = 0; i < count; ++i) {
    mean_a += a[i];
    mean_b += b[i + at];
  }
  mean_a /= static_cast<double>(count);
  mean_b /= static_cast<double>(count);
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < count; ++i) {
    const double x = a[i] - mean_a;
    const double y = b[i + at] - mean_b;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sound_match STANDIN.wav DOSBOX.wav\n");
    return 2;
  }
  std::vector<double> standin, dosbox;
  for (int i : {1, 2}) {
    if (!wav_envelope(read_all(argv[i]), i == 1 ? standin : dosbox)) {
      std::fprintf(stderr, "%s: not a 16-bit PCM WAV file\n", argv[i]);
      return 2;
    }
  }

  // Stretch by stretch, since the two machines' clocks can drift apart a
  // little over a long run.
  const auto count = static_cast<size_t>(stretch_seconds / window_seconds);
  const auto longest_lag = static_cast<size_t>(longest_lag_seconds / window_seconds);
  const auto earliest_lag = static_cast<size_t>(earliest_lag_seconds / window_seconds);
  int matched = 0;
  for (int stretch = 0; stretch < stretches; ++stretch) {
    const size_t first = stretch * count;
    if (standin.size() < first + count || dosbox.size() < first + count) {
      std::printf("too little sound to compare (%zu and %zu windows)\n", standin.size(),
                  dosbox.size());
      return 1;
    }
    const std::vector<double> part(standin.begin() + static_cast<long>(first),
                                   standin.begin() + static_cast<long>(first + count));
    // `at`: where in DOSBox's envelope the stretch is tried.
    double best = -1;
    size_t best_at = first;
    for (size_t at = first > earliest_lag ? first - earliest_lag : 0;
         at <= first + longest_lag && at + count <= dosbox.size(); ++at) {
      const double r = correlation(part, dosbox, at, count);
      if (r > best) {
        best = r;
        best_at = at;
      }
    }
    const double lag_seconds =
        (static_cast<double>(best_at) - static_cast<double>(first)) * window_seconds;
    std::printf("from %4.1f s: DOSBox's sound follows %.2f s later, correlation %.3f\n",
                static_cast<double>(first) * window_seconds, lag_seconds, best);
    if (best >= required_correlation) ++matched;
  }
  return matched * 2 > stretches ? 0 : 1;
}
