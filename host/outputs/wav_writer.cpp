#include "host/outputs/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace host {

namespace {

constexpr uint16_t pcm_format = 1;
constexpr uint16_t bits_per_sample = 16;
constexpr uint32_t bytes_per_frame = AudioConverter::channels * bits_per_sample / 8;
constexpr uint32_t fmt_bytes = 16;
// RF64's ds64 chunk: RIFF size, data size, sample count (64-bit each) and an
// empty table of other chunks' sizes.
constexpr uint32_t ds64_bytes = 28;
// What the RIFF size counts besides the sound: "WAVE", the chunks' headers
// and bodies before the data, and the data chunk's header.
constexpr uint32_t riff_overhead(WavLayout layout) {
  return 4 + (layout == WavLayout::rf64_ready ? 8 + ds64_bytes : 0) + 8 + fmt_bytes + 8;
}
// A size field that says "to the end of the stream", and RF64's "see ds64".
constexpr uint32_t size_unknown = UINT32_MAX;
// About a second of sound a write.
constexpr size_t stream_buffer_bytes = 256 * 1024;
// The file's room is set aside this far ahead of the sound written (about
// 44 s of it), a step at a time: enough that few writes find none, little
// enough that a long run holds no more of the disk than it has used.
constexpr uint64_t reserve_step_bytes = 8 << 20;

static_assert(std::endian::native == std::endian::little, "samples are written as they are held");

class Bytes {
 public:
  void text(const char* four) { bytes_.insert(bytes_.end(), four, four + 4); }
  void put16(uint16_t value) {
    for (int shift = 0; shift < 16; shift += 8)
      bytes_.push_back(static_cast<uint8_t>(value >> shift));
  }
  void put32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes_.push_back(static_cast<uint8_t>(value >> shift));
  }
  void put64(uint64_t value) {
    put32(static_cast<uint32_t>(value));
    put32(static_cast<uint32_t>(value >> 32));
  }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

uint64_t riff_data_limit(WavLayout layout) {
  return UINT32_MAX - riff_overhead(layout);
}

std::vector<uint8_t> wav_header(WavLayout layout, std::optional<uint64_t> data_bytes) {
  const bool rf64 = data_bytes && *data_bytes > riff_data_limit(layout);
  if (rf64 && layout == WavLayout::plain) return {};
  const uint32_t size32 = data_bytes && !rf64 ? static_cast<uint32_t>(*data_bytes) : size_unknown;
  Bytes header;
  header.text(rf64 ? "RF64" : "RIFF");
  header.put32(data_bytes && !rf64 ? riff_overhead(layout) + size32 : size_unknown);
  header.text("WAVE");
  if (layout == WavLayout::rf64_ready) {
    header.text(rf64 ? "ds64" : "JUNK");
    header.put32(ds64_bytes);
    header.put64(rf64 ? riff_overhead(layout) + *data_bytes : 0);
    header.put64(rf64 ? *data_bytes : 0);
    header.put64(rf64 ? *data_bytes / bytes_per_frame : 0);
    header.put32(0);  // no table
  }
  header.text("fmt ");
  header.put32(fmt_bytes);
  header.put16(pcm_format);
  header.put16(AudioConverter::channels);
  header.put32(AudioConverter::rate_hz);
  header.put32(AudioConverter::rate_hz * bytes_per_frame);
  header.put16(bytes_per_frame);
  header.put16(bits_per_sample);
  header.text("data");
  header.put32(size32);
  return header.take();
}

bool WavWriter::open(const std::string& path, std::string& error, WavLayout layout) {
  if (!file_.open(path, error)) return false;
  layout_ = layout;
  data_bytes_ = 0;
  reserved_bytes_ = 0;
  buffer_.resize(stream_buffer_bytes);
  std::setvbuf(file_.stream(), buffer_.data(), _IOFBF, buffer_.size());
  // Sizes filled in at commit; a stream that cannot go back keeps these.
  const std::vector<uint8_t> header = wav_header(layout_, std::nullopt);
  std::fwrite(header.data(), 1, header.size(), file_.stream());
  file_.check_writes();
  return true;
}

void WavWriter::audio_frames(const int16_t* samples, size_t frames) {
  if (!file_.is_open()) return;
  // Samples are little-endian in the file, as they are on this host.
  std::fwrite(samples, bytes_per_frame, frames, file_.stream());
  data_bytes_ += frames * bytes_per_frame;
  if (data_bytes_ + stream_buffer_bytes > reserved_bytes_) {
    reserved_bytes_ = data_bytes_ + reserve_step_bytes;
    file_.reserve(reserved_bytes_);
  }
  file_.check_writes();
}

bool WavWriter::commit(std::string& error) {
  if (file_.failed()) return file_.commit(error);  // which says what went wrong
  const std::vector<uint8_t> header = wav_header(layout_, data_bytes_);
  if (header.empty()) {
    file_.discard();
    error = "cannot write the WAV file: more than 4 GiB of sound and no room for an RF64 header";
    return false;
  }
  if (!file_.rewrite(0, header.data(), header.size()) && !file_.in_place()) {
    file_.discard();
    error = "cannot write the WAV file's header";
    return false;
  }
  return file_.commit(error);
}

}  // namespace host
