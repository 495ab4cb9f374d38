// compose: builds a module from a score.
//
//   compose SCORE -o MODULE [--listing FILE] [--samples DIR] [--quiet]
//
// --listing writes every pattern as a tracker shows it; --samples writes each
// synthesized sample as an 8-bit WAV file at its base note's rate, to listen to.
//
// Faults in the score are reported as "SCORE:LINE: error: ..." and leave no
// module behind; things that will not sound the same in every player are
// reported as warnings.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "module_builder.h"

namespace {

// Returns the exit status for a wrong command line, 2, so that `main` can return the call
// directly; failures while working give 1.
int usage(const char* message) {
  std::cerr << "compose: " << message << "\n"
            << "usage: compose SCORE -o MODULE [--listing FILE] [--samples DIR] [--quiet]\n";
  return 2;
}

// Writes the lowest byte first whatever the machine's own order: 0x1234 in two bytes comes out as
// 34 12.
void put_le(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Stream errors stick, so the one test at the end also covers a file that could not be opened.
bool write_wav(const std::string& path, const compose::BuiltSample& sample) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const auto size = static_cast<uint32_t>(sample.data.size());
  const auto rate = static_cast<uint32_t>(sample.rate_hz);
  out.write("RIFF", 4);
  // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk, 8 for the
  // data chunk's header, then the samples.
  put_le(out, 36 + size, 4);
  out.write("WAVEfmt ", 8);
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, 1, 2);  // mono
  put_le(out, rate, 4);
  // Bytes per second equal the sample rate because a mono 8-bit frame is one byte, the block size
  // written next.
  put_le(out, rate, 4);
  put_le(out, 1, 2);
  put_le(out, 8, 2);
  out.write("data", 4);
  put_le(out, size, 4);
  // 8-bit WAV samples are unsigned with silence at 128, so -128 becomes 0 and 127 becomes 255.
  for (int8_t v : sample.data) out.put(static_cast<char>(static_cast<uint8_t>(v + 128)));
  return static_cast<bool>(out);
}

std::string minutes(int64_t ms) {
  char text[32];
  // The seconds are padded to four characters, so 65200 ms reads 1:05.2.
  std::snprintf(text, sizeof text, "%d:%04.1f", static_cast<int>(ms / 60000),
                static_cast<double>(ms % 60000) / 1000.0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string score_path, module_path, listing_path, samples_dir;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option takes the next argument as its value even if that starts with a dash. As the last
    // argument it has no value and ends up as an unknown option.
    if (arg == "-o" && i + 1 < argc) {
      module_path = argv[++i];
    } else if (arg == "--listing" && i + 1 < argc) {
      listing_path = argv[++i];
    } else if (arg == "--samples" && i + 1 < argc) {
      samples_dir = argv[++i];
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << "usage: compose SCORE -o MODULE [--listing FILE] [--samples DIR] [--quiet]\n";
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage(("unknown option " + arg).c_str());
    } else if (score_path.empty()) {
      score_path = arg;
    } else {
      return usage("more than one score given");
    }
  }
  if (score_path.empty()) return usage("no score given");
  if (module_path.empty()) return usage("no output module given (-o)");

  std::ifstream in(score_path, std::ios::binary);
  if (!in) {
    std::cerr << "compose: cannot read " << score_path << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  compose::BuildResult result;
  // The whole module is built in memory before the output file is opened, so a faulty score does
  // not truncate an existing module.
  try {
    result = compose::build_module_from_text(text.str());
  } catch (const compose::ScoreError& e) {
    std::cerr << score_path << ":" << e.line() << ": error: " << e.what() << "\n";
    return 1;
  }
  // Warnings are printed even with --quiet and do not change the exit status.
  for (const auto& w : result.warnings) {
    std::cerr << score_path << ":" << w.line << ": warning: " << w.message << "\n";
  }

  std::ofstream out(module_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(result.module.data()),
            static_cast<std::streamsize>(result.module.size()));
  // Closing flushes the buffer, so the test below also sees a write that fails only at that point,
  // such as on a full disk.
  out.close();
  if (!out) {
    std::cerr << "compose: cannot write " << module_path << "\n";
    return 1;
  }
  // The module is already on disk here; a failing listing or sample gives exit status 1 but does
  // not remove it.
  if (!listing_path.empty()) {
    std::ofstream listing(listing_path, std::ios::trunc);
    listing << result.listing;
    if (!listing) {
      std::cerr << "compose: cannot write " << listing_path << "\n";
      return 1;
    }
  }
  for (const auto& sample : result.samples) {
    if (samples_dir.empty()) break;
    char name[16];
    // Sample 3 becomes "/03.wav" under the given directory, which must exist, as opening a file
    // does not create it.
    std::snprintf(name, sizeof name, "/%02d.wav", sample.number);
    if (!write_wav(samples_dir + name, sample)) {
      std::cerr << "compose: cannot write " << samples_dir << name << "\n";
      return 1;
    }
  }
  // The summary goes to stdout, while errors and warnings go to stderr, so the two can be
  // redirected separately.
  if (!quiet) {
    const auto& t = result.timing;
    std::cout << module_path << ": " << result.module.size() << " bytes, " << result.sample_bytes
              << " of samples, " << result.pattern_count << " patterns, " << result.song_length
              << " positions\n"
              << "plays " << minutes(t.first_pass_ms)
              << " through the order list, then from position " << t.loop_position
              << "; comes back to a played row after " << minutes(t.length_ms) << "\n";
  }
  return 0;
}
