// The outputs a run asks for, checked before it starts: each of them can be
// written, no two of them are one file (the same name, or one existing file
// reached by two names), which would corrupt one or lose the other, and none
// of them is a file the run reads, which it would replace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A screenshot asked for: display frame `frame` as the PNG `path`.
struct ScreenshotFile {
  int64_t frame;
  std::string path;
};

// The files a run is asked to write; an empty path: none.
struct OutputRequest {
  std::string wav_path;
  std::string trace_path;
  std::string report_path;
  std::string video_path;
  std::vector<ScreenshotFile> screenshots;
  std::string frames_dir;

  // Whether any of them is a stretch of the run (everything but the report).
  bool writes_stretch() const {
    return !wav_path.empty() || !video_path.empty() || !frames_dir.empty() || !trace_path.empty() ||
           !screenshots.empty();
  }
  // Whether one of the files that take standard output ("-") is asked to.
  bool takes_standard_output() const;
};

// A file the run reads, with the words that name it in a message ("--module
// FILE", "the module d/quibbart.mod").
struct InputFile {
  std::string what;
  std::string path;
};

// False with a one-line message naming the options at fault.
bool check_output_paths(const OutputRequest& outputs, const std::vector<InputFile>& inputs,
                        std::string& error);

// Removes from the folders the outputs are written in the hidden files that
// runs killed there left behind (host/outputs/output_file.h), none a live run holds.
void remove_abandoned_staging(const OutputRequest& outputs);

// Creates the --frames folder if it is not there yet; false with a message.
bool create_frames_folder(const std::string& folder, std::string& error);

}  // namespace host
