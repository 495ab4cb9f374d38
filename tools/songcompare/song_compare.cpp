#include "song_compare.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace song_compare {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double energy_floor = 1e-9;  // -90 dB: the log of silence stays finite
constexpr double flat = 1e-12;         // a variance this small is a constant
constexpr int pitch_classes = 12;
constexpr double chroma_frame_seconds = 0.17;  // 8192 frames at 48 kHz: a semitone at 65 Hz
constexpr double chroma_hop_seconds = 0.05;
constexpr double lowest_pitch_hz = 65.0;
constexpr double highest_pitch_hz = 4200.0;
constexpr double a4_hz = 440.0;
constexpr int a4_key = 69;  // MIDI numbering: key 0 is a C

uint32_t le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

double to_db(double mean_square) {
  return 10.0 * std::log10(mean_square + energy_floor);
}

// Sums of squares from the first sample up to each sample: the mean square
// of any stretch in two look-ups. Stretches past either end count as silence.
class Energy {
 public:
  explicit Energy(const std::vector<float>& samples) : sums_(samples.size() + 1, 0.0) {
    for (size_t i = 0; i < samples.size(); ++i) {
      sums_[i + 1] = sums_[i] + static_cast<double>(samples[i]) * samples[i];
    }
  }
  double mean_square(int64_t begin, int64_t length) const {
    return (at(begin + length) - at(begin)) / static_cast<double>(length);
  }
  double loudness_db(int64_t begin, int64_t length) const {
    return to_db(mean_square(begin, length));
  }

 private:
  double at(int64_t index) const {
    const int64_t last = static_cast<int64_t>(sums_.size()) - 1;
    return sums_[static_cast<size_t>(std::clamp<int64_t>(index, 0, last))];
  }
  std::vector<double> sums_;
};

// The rises of the log loudness, frame by frame, from `begin` on.
std::vector<double> onsets(const Energy& energy, int64_t begin, int64_t step, int frames) {
  std::vector<double> rises(static_cast<size_t>(frames));
  double previous = energy.loudness_db(begin - step, step);
  for (int k = 0; k < frames; ++k) {
    const double level = energy.loudness_db(begin + k * step, step);
    rises[static_cast<size_t>(k)] = std::max(0.0, level - previous);
    previous = level;
  }
  return rises;
}

// Pearson's correlation. A constant against a constant agrees; a constant
// against anything else does not.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = static_cast<double>(a.size());
  double mean_a = 0, mean_b = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    mean_a += a[i];
    mean_b += b[i];
  }
  mean_a /= n;
  mean_b /= n;
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - mean_a) * (b[i] - mean_b);
    aa += (a[i] - mean_a) * (a[i] - mean_a);
    bb += (b[i] - mean_b) * (b[i] - mean_b);
  }
  if (aa < flat || bb < flat) return (aa < flat && bb < flat) ? 1.0 : 0.0;
  return ab / std::sqrt(aa * bb);
}

using Chroma = std::array<double, pitch_classes>;

// Pitch-class profiles of short frames: the magnitude spectrum of a
// Hann-windowed frame, each bin from 65 Hz to 4.2 kHz added to the pitch
// class nearest its frequency.
class ChromaAnalyser {
 public:
  explicit ChromaAnalyser(int rate_hz)
      : size_(1 << static_cast<int>(std::lround(std::log2(chroma_frame_seconds * rate_hz)))),
        window_(static_cast<size_t>(size_)),
        bin_class_(static_cast<size_t>(size_ / 2 + 1), -1) {
    input_ = fftw_alloc_real(static_cast<size_t>(size_));
    output_ = fftw_alloc_complex(static_cast<size_t>(size_ / 2 + 1));
    plan_ = fftw_plan_dft_r2c_1d(size_, input_, output_, FFTW_ESTIMATE);
    for (int i = 0; i < size_; ++i) {
      window_[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2 * pi * i / size_);
    }
    for (int bin = 1; bin <= size_ / 2; ++bin) {
      const double hz = static_cast<double>(bin) * rate_hz / size_;
      if (hz < lowest_pitch_hz || hz > highest_pitch_hz) continue;
      const long key = std::lround(pitch_classes * std::log2(hz / a4_hz)) + a4_key;
      bin_class_[static_cast<size_t>(bin)] = static_cast<int>(key % pitch_classes);
    }
  }
  ChromaAnalyser(const ChromaAnalyser&) = delete;
  ChromaAnalyser& operator=(const ChromaAnalyser&) = delete;
  ~ChromaAnalyser() {
    fftw_destroy_plan(plan_);
    fftw_free(input_);
    fftw_free(output_);
  }

  int frame_size() const { return size_; }

  Chroma profile(const std::vector<float>& samples, int64_t begin) {
    for (int i = 0; i < size_; ++i) {
      const int64_t at = begin + i;
      const bool inside = at >= 0 && at < static_cast<int64_t>(samples.size());
      input_[i] = inside ? samples[static_cast<size_t>(at)] * window_[static_cast<size_t>(i)] : 0.0;
    }
    fftw_execute(plan_);
    Chroma chroma{};
    for (int bin = 1; bin <= size_ / 2; ++bin) {
      const int pitch_class = bin_class_[static_cast<size_t>(bin)];
      if (pitch_class < 0) continue;
      chroma[static_cast<size_t>(pitch_class)] += std::hypot(output_[bin][0], output_[bin][1]);
    }
    return chroma;
  }

 private:
  int size_;
  std::vector<double> window_;
  std::vector<int> bin_class_;
  double* input_;
  fftw_complex* output_;
  fftw_plan plan_;
};

double cosine(const Chroma& a, const Chroma& b) {
  double ab = 0, aa = 0, bb = 0;
  for (int i = 0; i < pitch_classes; ++i) {
    ab += a[static_cast<size_t>(i)] * b[static_cast<size_t>(i)];
    aa += a[static_cast<size_t>(i)] * a[static_cast<size_t>(i)];
    bb += b[static_cast<size_t>(i)] * b[static_cast<size_t>(i)];
  }
  if (aa <= 0 || bb <= 0) return 0.0;
  return ab / std::sqrt(aa * bb);
}

int64_t samples_of(double seconds, int rate_hz) {
  return std::llround(seconds * rate_hz);
}

}  // namespace

bool read_wav(const std::string& path, Audio& audio, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot be opened";
    return false;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = path + ": not a WAV file";
    return false;
  }
  constexpr uint16_t pcm = 1, ieee_float = 3, extensible = 0xFFFE;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const unsigned char* data = nullptr;
  size_t data_bytes = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = le32(&bytes[at + 4]);
    const size_t body = at + 8;
    const size_t available = std::min<size_t>(size, bytes.size() - body);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && available >= 16) {
      format = le16(&bytes[body]);
      channels = le16(&bytes[body + 2]);
      rate = le32(&bytes[body + 4]);
      bits = le16(&bytes[body + 14]);
      if (format == extensible && available >= 26) format = le16(&bytes[body + 24]);
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      data = &bytes[body];
      data_bytes = available;
    }
    at = body + size + (size & 1);
  }
  const bool int16 = format == pcm && bits == 16;
  const bool float32 = format == ieee_float && bits == 32;
  if (!data || channels == 0 || rate == 0 || !(int16 || float32)) {
    error = path + ": not 16-bit integer or 32-bit float PCM";
    return false;
  }
  const size_t frame_bytes = static_cast<size_t>(channels) * bits / 8;
  const size_t frames = data_bytes / frame_bytes;
  audio.rate_hz = static_cast<int>(rate);
  audio.samples.assign(frames, 0.0f);
  for (size_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (size_t c = 0; c < channels; ++c) {
      const unsigned char* p = data + f * frame_bytes + c * bits / 8;
      if (int16) {
        sum += static_cast<int16_t>(le16(p)) / 32768.0;
      } else {
        float value;
        const uint32_t word = le32(p);
        std::memcpy(&value, &word, sizeof value);
        sum += value;
      }
    }
    audio.samples[f] = static_cast<float>(sum / channels);
  }
  return true;
}

Audio prepare(const Audio& render, const Options& options) {
  Audio out;
  out.rate_hz = render.rate_hz;
  if (render.samples.empty() || render.rate_hz <= 0) return out;
  // y[n] = a (y[n-1] + x[n] - x[n-1]): an RC high-pass.
  const double rc = 1.0 / (2 * pi * options.high_pass_hz);
  const double a = rc / (rc + 1.0 / render.rate_hz);
  std::vector<float> filtered(render.samples.size());
  double previous_in = render.samples[0], previous_out = 0;
  for (size_t i = 0; i < render.samples.size(); ++i) {
    previous_out = a * (previous_out + render.samples[i] - previous_in);
    previous_in = render.samples[i];
    filtered[i] = static_cast<float>(previous_out);
  }
  // Cut the leading silence, keeping one frame before the first sound.
  const Energy energy(filtered);
  const int64_t step = samples_of(options.step_seconds, render.rate_hz);
  const int64_t total = static_cast<int64_t>(filtered.size());
  int64_t first = total;
  for (int64_t at = 0; at + step <= total; at += step) {
    if (energy.loudness_db(at, step) > options.silence_db) {
      first = std::max<int64_t>(0, at - step);
      break;
    }
  }
  out.samples.assign(filtered.begin() + first, filtered.end());
  return out;
}

Agreement compare(const Audio& reference, const Audio& candidate, const Options& options) {
  Agreement result;
  const int rate = reference.rate_hz;
  if (rate <= 0 || rate != candidate.rate_hz) return result;
  const int64_t step = samples_of(options.step_seconds, rate);
  const int64_t window = samples_of(options.window_seconds, rate);
  const int frames = static_cast<int>(window / step);
  const int64_t grid = std::max<int64_t>(1, samples_of(options.align_grid_seconds, rate));
  const Energy reference_energy(reference.samples);
  const Energy candidate_energy(candidate.samples);
  const int64_t reference_length = static_cast<int64_t>(reference.samples.size());
  const int64_t candidate_length = static_cast<int64_t>(candidate.samples.size());
  ChromaAnalyser analyser(rate);
  const int64_t chroma_hop = samples_of(chroma_hop_seconds, rate);
  const int64_t chroma_size = analyser.frame_size();

  int64_t offset = 0;  // candidate sample = reference sample + offset
  bool first = true;
  double onset_sum = 0, chroma_sum = 0;
  for (int64_t start = 0; start + window <= reference_length; start += window) {
    if (start + offset + window > candidate_length) break;
    if (reference_energy.loudness_db(start, window) <= options.silence_db) continue;
    const std::vector<double> wanted = onsets(reference_energy, start, step, frames);
    const int64_t reach =
        samples_of(first ? options.first_search_seconds : options.search_seconds, rate);
    // The correlation at every lag within reach; the window goes with the
    // peak nearest to the previous offset among those close to the best,
    // so that a rhythm repeating within the reach does not pull it a bar
    // away.
    std::vector<double> agreements;
    double best = -2.0;
    for (int64_t lag = offset - reach; lag <= offset + reach; lag += grid) {
      agreements.push_back(
          correlation(wanted, onsets(candidate_energy, start + lag, step, frames)));
      best = std::max(best, agreements.back());
    }
    int64_t best_offset = offset;
    double chosen = -2.0;
    const size_t lags = agreements.size();
    for (size_t i = 0; i < lags; ++i) {
      const double a = agreements[i];
      const bool peak =
          (i == 0 || a >= agreements[i - 1]) && (i + 1 == lags || a >= agreements[i + 1]);
      if (!peak || a < best - options.peak_tolerance) continue;
      const int64_t lag = offset - reach + static_cast<int64_t>(i) * grid;
      if (chosen < -1.0 || std::llabs(lag - offset) < std::llabs(best_offset - offset)) {
        chosen = a;
        best_offset = lag;
      }
    }
    offset = best_offset;
    first = false;

    double cosines = 0;
    int sounding = 0;
    for (int64_t at = start; at + chroma_size <= start + window; at += chroma_hop) {
      if (reference_energy.loudness_db(at, chroma_size) <= options.silence_db) continue;
      ++sounding;
      if (candidate_energy.loudness_db(at + offset, chroma_size) <= options.silence_db) continue;
      cosines += cosine(analyser.profile(reference.samples, at),
                        analyser.profile(candidate.samples, at + offset));
    }
    WindowAgreement w;
    w.start_seconds = static_cast<double>(start) / rate;
    w.offset_seconds = static_cast<double>(offset) / rate;
    w.onset = chosen;
    w.chroma = sounding ? cosines / sounding : 1.0;
    onset_sum += w.onset;
    chroma_sum += w.chroma;
    result.windows.push_back(w);
  }
  if (!result.windows.empty()) {
    result.onset = onset_sum / static_cast<double>(result.windows.size());
    result.chroma = chroma_sum / static_cast<double>(result.windows.size());
  }
  return result;
}

std::vector<double> loudness(const Audio& audio, double start_seconds, double seconds,
                             const Options& options) {
  const Energy energy(audio.samples);
  const int64_t step = samples_of(options.step_seconds, audio.rate_hz);
  const int64_t begin = samples_of(start_seconds, audio.rate_hz);
  const int frames = static_cast<int>(samples_of(seconds, audio.rate_hz) / step);
  std::vector<double> levels(static_cast<size_t>(std::max(frames, 0)));
  for (int k = 0; k < frames; ++k) {
    levels[static_cast<size_t>(k)] = energy.loudness_db(begin + k * step, step);
  }
  return levels;
}

}  // namespace song_compare
