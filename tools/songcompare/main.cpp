// song_compare: how closely renders of a song agree with a reference render.
//
//   song_compare [--windows] [--levels T S] [--window S] [--search S] REFERENCE.wav
//                CANDIDATE.wav...
//
// Prints one line per candidate: its onset and chroma agreement (means over
// the 5 s windows where the reference sounds), the number of windows and the
// offset the last window was found at. --windows adds a line per window;
// --levels T S the loudness of both, 20 ms at a time, for S seconds from the
// reference's time T on (after its leading silence), the candidate's taken
// at the offset of the window that holds T.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "song_compare.h"

namespace {

int usage(const char* message) {
  std::fprintf(stderr, "song_compare: %s\n", message);
  std::fprintf(
      stderr,
      "usage: song_compare [--windows] [--levels T S] [--window S] [--search S] REFERENCE.wav "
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

void print_levels(const song_compare::Audio& reference, const song_compare::Audio& candidate,
                  const song_compare::Agreement& agreement, const song_compare::Options& options,
                  double start, double seconds) {
  double offset = 0;
  for (const auto& w : agreement.windows) {
    if (w.start_seconds <= start) offset = w.offset_seconds;
  }
  const std::vector<double> ours = song_compare::loudness(reference, start, seconds, options);
  const std::vector<double> theirs =
      song_compare::loudness(candidate, start + offset, seconds, options);
  for (size_t k = 0; k < ours.size() && k < theirs.size(); ++k) {
    std::printf("  %8.2f s  %7.1f dB  %7.1f dB\n",
                start + static_cast<double>(k) * options.step_seconds, ours[k], theirs[k]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  song_compare::Options options;
  bool per_window = false;
  double levels_start = -1, levels_seconds = 0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--windows") {
      per_window = true;
    } else if (arg == "--levels" && i + 2 < argc) {
      levels_start = std::atof(argv[++i]);
      levels_seconds = std::atof(argv[++i]);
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
    if (levels_start >= 0)
      print_levels(reference, candidate, agreement, options, levels_start, levels_seconds);
    const double last_offset =
        agreement.windows.empty() ? 0.0 : agreement.windows.back().offset_seconds;
    std::printf("%s\tonset %.3f\tchroma %.3f\twindows %zu\toffset %+.3f\n", files[i].c_str(),
                agreement.onset, agreement.chroma, agreement.windows.size(), last_offset);
  }
  return status;
}
