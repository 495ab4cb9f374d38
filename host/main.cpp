// The executable: parses the command line and runs the intro on a fresh PC.
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "host/options.h"
#include "host/run.h"
#include "intro_version.h"

int main(int argc, char** argv) {
  std::string error;
  const auto options = host::parse_options(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "intro: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    std::fputs(host::usage_text(name.empty() ? "intro" : name).c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("birthday-intro %s\nbuilt from git commit %s\n", INTRO_VERSION, INTRO_COMMIT);
    return 0;
  }
  // Ctrl-C and SIGTERM end the show through its shut-down, so that every
  // output file is completed.
  std::signal(SIGINT, [](int) { host::request_stop_from_signal(); });
  std::signal(SIGTERM, [](int) { host::request_stop_from_signal(); });
  return host::run_intro(*options, argv[0]);
}
