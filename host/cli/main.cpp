// The executable: parses the command line and runs the intro on a fresh PC.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "host/cli/run.h"
#include "host/run/options.h"
#include "intro_version.h"

namespace {

// A closed standard descriptor would be taken by the first file the run
// opens, and messages would land in it: each gets the null device instead.
void fill_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

volatile std::sig_atomic_t stop_asked = 0;

// The first stop signal ends the show through its shut-down, so that every
// output is completed; a second one ends the process at once (outputs not
// yet committed are anonymous files and vanish with it).
void on_stop_signal(int signal) {
  if (stop_asked) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);  // delivered as this handler returns
    return;
  }
  stop_asked = 1;
  host::request_stop_from_signal();
}

// Set before anything else, so that a signal in the first milliseconds is
// not lost. Ctrl-C, SIGTERM, SIGHUP (the terminal went away) and SIGQUIT end
// the show. A write to a pipe whose reader left or past the file-size limit
// fails instead of killing the run, which then ends with a message. SIGALRM
// and SIGUSR1 keep their default and end the process; what it had not
// committed vanishes with it.
void take_signals() {
  struct sigaction stop = {};
  stop.sa_handler = on_stop_signal;
  stop.sa_flags = SA_RESTART;
  sigemptyset(&stop.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaddset(&stop.sa_mask, signal);
  }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &stop, nullptr);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  for (const int signal : {SIGPIPE, SIGXFSZ}) sigaction(signal, &ignore, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  take_signals();
  fill_standard_descriptors();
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
  return host::run_intro(*options);
}
