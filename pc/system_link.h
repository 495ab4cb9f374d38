// What the system software (the BIOS and DOS) reaches of the machine it runs
// on: its memory, the display and the keyboard buffer, the clock through
// contacts, the trace and the host's console. The machine implements it; the
// BIOS and DOS know nothing else of it.
//
// Every call here is a service call or part of one, never a quick path of
// the program's, so these are plain virtual calls.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "pc/cost_model.h"
#include "pc/trace.h"

namespace pc {

class Keyboard;
class Memory;
class Vga;

class SystemLink {
 public:
  virtual ~SystemLink() = default;

  virtual Memory& memory() = 0;
  virtual Vga& vga() = 0;
  virtual Keyboard& keyboard() = 0;
  virtual const CostModel& costs() const = 0;

  // A contact of `cost_ns`: delivers what is due, then charges the cost.
  virtual void contact(int64_t cost_ns) = 0;
  // A port write, a contact like the program's own.
  virtual void port_out(uint16_t port, uint8_t value) = 0;
  // Lets time pass until the keyboard buffer holds a key.
  virtual void wait_for_key() = 0;
  virtual void trace(std::string_view event, std::initializer_list<TraceField> fields) = 0;
  // Bytes printed through DOS, handed to the host.
  virtual void console_output(std::string_view bytes) = 0;
};

}  // namespace pc
