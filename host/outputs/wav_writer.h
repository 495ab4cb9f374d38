// The converted sound as a WAV file: 16-bit stereo PCM at
// AudioConverter::rate_hz. `commit` fills in the sizes and puts the file in
// place, so the file is whole however the run ended (a key, Ctrl-C or
// SIGTERM all end it through the show's shut-down). A stream that cannot go
// back (a pipe, "-") keeps the header's "to the end of the stream" sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/output_file.h"
#include "host/sound/audio_converter.h"

namespace host {

enum class WavLayout {
  plain,       // the 44-byte header: up to 4 GiB of sound
  rf64_ready,  // a JUNK chunk after "WAVE" that becomes RF64's ds64 past 4 GiB
};

// The most sound the 32-bit sizes of a RIFF file can describe in `layout`.
uint64_t riff_data_limit(WavLayout layout);

// The header for `data_bytes` of sound, or with "to the end of the stream"
// sizes when it is not known yet. Past riff_data_limit a rf64_ready header is
// an RF64 one; a plain header cannot be (empty).
std::vector<uint8_t> wav_header(WavLayout layout, std::optional<uint64_t> data_bytes);

class WavWriter : public AudioSink {
 public:
  // Opens the file and writes a header; false with a one-line message.
  bool open(const std::string& path, std::string& error, WavLayout layout = WavLayout::plain);
  bool is_open() const { return file_.is_open(); }
  void audio_frames(const int16_t* samples, size_t frames) override;
  bool commit(std::string& error);
  // Called once when a write fails (the disk is full, the pipe's reader left).
  void set_on_failure(void (*on_failure)()) { file_.set_on_failure(on_failure); }
  bool failed() const { return file_.failed(); }

 private:
  // The stream's buffer: a few large writes instead of one every 4 KB.
  // Declared before the file, which flushes into it when it closes.
  std::vector<char> buffer_;
  OutputFile file_;
  WavLayout layout_ = WavLayout::plain;
  uint64_t data_bytes_ = 0;
  uint64_t reserved_bytes_ = 0;  // the file's room set aside so far
};

}  // namespace host
