// How a run of the program ends, thrown from the contact where it happens and
// caught by Machine::run. (The hosted build unwinds through the program.)
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pc {

// DOS terminated the program with this status.
struct ProgramEnded {
  uint8_t status;
};

// The run cannot go on: the program waits for a key no one will press, the
// host gave up on it, or it sent the machine somewhere no code is.
class RunAborted : public std::runtime_error {
 public:
  RunAborted(const std::string& message, int exit_status)
      : std::runtime_error(message), exit_status_(exit_status) {}
  int exit_status() const { return exit_status_; }

 private:
  int exit_status_;
};

}  // namespace pc
