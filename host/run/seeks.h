// What a real-time presenter (the window, the page) tells the run between
// two machines: a seek ends the machine's run, and a fresh machine then runs
// unseen to the display frame asked for, with the menu's digit kept.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

class SeekSource {
 public:
  virtual ~SeekSource() = default;
  // The frame the next machine's run is shown from, taken once; nothing
  // when the run ended for good.
  virtual std::optional<int64_t> take_seek() = 0;
  // The menu's digit for the next machine: given, or the first the user
  // typed; -1 while there is none.
  virtual int menu_digit() const = 0;
};

}  // namespace host
