// The outputs a run asks for, checked before it starts: each of them can be
// written, and no two of them are one file (the same name, or one existing
// file reached by two names), which would corrupt one or lose the other.
#pragma once

#include <string>

#include "host/options.h"

namespace host {

// False with a one-line message naming the options at fault.
bool check_output_paths(const Options& options, std::string& error);

// Creates the --frames folder if it is not there yet; false with a message.
bool create_frames_folder(const std::string& folder, std::string& error);

}  // namespace host
