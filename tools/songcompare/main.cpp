// song_compare: how closely renders of a song agree with a reference render.
//
//   song_compare [--windows] [--window S] [--search S] REFERENCE.wav CANDIDATE.wav...
//
// Prints one line per candidate: its onset and chroma agreement (means over
// the 5 s windows where the reference sounds), the number of windows and the
// offset the last window was found at. --windows adds a line per window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "song_compare.h"

namespace {

int usage(const char* message) {
  std::fprintf(stderr, "song_compare: %s\n", message);
  std::fprintf(stderr,
               "usage: song_compare [--windows] [--window S] [--search S] REFERENCE.wav "
               "CANDIDATE.wav...\n");
  return 2;
}

bool read_prepared(const std::string& path, const song_compare::Options& options,
                   song_compare::Audio& audio) {
  song_compare::Audio raw;
  std::string error;
  if (!song_compare::read_wav(path, raw, error)) {
    std::fprintf(stderr, "song_compare: %s\n", error.c_str());
    return false;
  }
  audio = song_compare::prepare(raw, options);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  song_compare::Options options;
  bool per_window = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--windows") {
      per_window = true;
    } else if ((arg == "--window" || arg == "--search") && i + 1 < argc) {
      const double value = std::atof(argv[++i]);
      if (value <= 0) return usage("a window and a search need a positive number of seconds");
      (arg == "--window" ? options.window_seconds : options.search_seconds) = value;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage(("unknown option " + arg).c_str());
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() < 2) return usage("needs a reference and at least one candidate");

  song_compare::Audio reference;
  if (!read_prepared(files[0], options, reference)) return 1;
  int status = 0;
  for (size_t i = 1; i < files.size(); ++i) {
    song_compare::Audio candidate;
    if (!read_prepared(files[i], options, candidate)) {
      status = 1;
      continue;
    }
    if (candidate.rate_hz != reference.rate_hz) {
      std::fprintf(stderr, "song_compare: %s: %d Hz, the reference has %d Hz\n", files[i].c_str(),
                   candidate.rate_hz, reference.rate_hz);
      status = 1;
      continue;
    }
    const song_compare::Agreement agreement = song_compare::compare(reference, candidate, options);
    if (per_window) {
      for (const auto& w : agreement.windows) {
        std::printf("  %8.2f s  offset %+7.3f s  onset %6.3f  chroma %6.3f\n", w.start_seconds,
                    w.offset_seconds, w.onset, w.chroma);
      }
    }
    const double last_offset =
        agreement.windows.empty() ? 0.0 : agreement.windows.back().offset_seconds;
    std::printf("%s\tonset %.3f\tchroma %.3f\twindows %zu\toffset %+.3f\n", files[i].c_str(),
                agreement.onset, agreement.chroma, agreement.windows.size(), last_offset);
  }
  return status;
}
