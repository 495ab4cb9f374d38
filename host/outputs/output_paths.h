// The outputs a run asks for, checked before it starts: each of them can be
// written, no two of them are one file (the same name, or one existing file
// reached by two names), which would corrupt one or lose the other, and none
// of them is a file the run reads, which it would replace.
#pragma once

#include <string>
#include <vector>

#include "host/run/options.h"

namespace host {

// A file the run reads, with the words that name it in a message ("--module
// FILE", "the module d/quibbart.mod").
struct InputFile {
  std::string what;
  std::string path;
};

// False with a one-line message naming the options at fault.
bool check_output_paths(const Options& options, const std::vector<InputFile>& inputs,
                        std::string& error);

// Removes from the folders the outputs are written in the hidden files that
// runs killed there left behind (host/outputs/output_file.h), none a live run holds.
void remove_abandoned_staging(const Options& options);

// Creates the --frames folder if it is not there yet; false with a message.
bool create_frames_folder(const std::string& folder, std::string& error);

}  // namespace host
