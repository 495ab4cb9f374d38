// The I/O port bus. Devices register handlers per port and access width when
// they are built. A 16-bit access without a 16-bit handler becomes two byte
// accesses (low port first); a read nobody answers gives FFh and a write
// nobody takes is dropped, each reported once to the unclaimed-port callback.
//
// Only the few ports in use have handlers: a table of 64K bytes gives each
// port's slot among them (zero, the shared empty slot, for every other), so
// that building a bus touches a few pages of it; where a port's slot lies
// and the handlers' table are loaded side by side, so an access waits on
// no more loads than a table of pointers would make it wait on.
// A handler is a plain function and the context it is called with (its
// device), as the hot ports register theirs, so that an access reaches the
// device in two loads and a call; any callable can be registered too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pc/zeroed_bytes.h"

namespace pc {

class Bus {
 public:
  using Read8 = std::function<uint8_t()>;
  using Write8 = std::function<void(uint8_t)>;
  using Read16 = std::function<uint16_t()>;
  using Write16 = std::function<void(uint16_t)>;
  // When the value a port reads can next change, for fast-forwarding a
  // program that polls it (e.g. the retrace bit).
  using NextChange = std::function<int64_t()>;
  using Unclaimed = std::function<void(uint16_t port, bool write)>;
  // The quick forms: called with the context given when registered.
  using QuickRead8 = uint8_t (*)(void* context);
  using QuickWrite8 = void (*)(void* context, uint8_t value);
  using QuickRead16 = uint16_t (*)(void* context);
  using QuickWrite16 = void (*)(void* context, uint16_t value);

  Bus();

  void on_read(uint16_t port, Read8 handler, NextChange next_change = {});
  void on_write(uint16_t port, Write8 handler);
  void on_read16(uint16_t port, Read16 handler);
  void on_write16(uint16_t port, Write16 handler);
  void on_read(uint16_t port, void* context, QuickRead8 handler, NextChange next_change = {});
  void on_write(uint16_t port, void* context, QuickWrite8 handler);
  void on_read16(uint16_t port, void* context, QuickRead16 handler);
  void on_write16(uint16_t port, void* context, QuickWrite16 handler);
  void on_unclaimed(Unclaimed callback) { unclaimed_ = std::move(callback); }

  // Inline: every port access of the program passes here.
  uint8_t read8(uint16_t port) {
    const Slot& handlers = slot(port);
    if (!handlers.read8) return unclaimed_read(port);
    return handlers.read8(handlers.read8_context);
  }
  void write8(uint16_t port, uint8_t value) {
    const Slot& handlers = slot(port);
    if (!handlers.write8) {
      report(port, true);
      return;
    }
    handlers.write8(handlers.write8_context, value);
  }
  uint16_t read16(uint16_t port) {
    const Slot& handlers = slot(port);
    if (handlers.read16) return handlers.read16(handlers.read16_context);
    return read16_as_bytes(port);
  }
  void write16(uint16_t port, uint16_t value) {
    const Slot& handlers = slot(port);
    if (handlers.write16) {
      handlers.write16(handlers.write16_context, value);
      return;
    }
    write16_as_bytes(port, value);
  }

  // The time at which `port`'s value may next change, or -1 if unknown.
  int64_t next_change_ns(uint16_t port) const;

 private:
  // What a slot keeps besides its quick handlers: the callables they call
  // and when it next changes. Each is made on its own, so that it stays put
  // as more are made.
  struct Owned {
    Read8 read8;
    Write8 write8;
    Read16 read16;
    Write16 write16;
    NextChange next_change;
  };
  // The quick handlers of a port, for the accesses.
  struct Slot {
    QuickRead8 read8 = nullptr;
    void* read8_context = nullptr;
    QuickWrite8 write8 = nullptr;
    void* write8_context = nullptr;
    QuickRead16 read16 = nullptr;
    void* read16_context = nullptr;
    QuickWrite16 write16 = nullptr;
    void* write16_context = nullptr;
  };
  // Slot 0 is the shared empty one of every port nobody has claimed.
  const Slot& slot(uint16_t port) const { return slots_[slot_of_[port]]; }
  // The port's own slot number, given on first use.
  uint8_t own_slot(uint16_t port);
  template <typename Quick>
  void set_quick(uint16_t port, Quick Slot::*handler, void* Slot::*context_of, Quick function,
                 void* context);
  void report(uint16_t port, bool write);
  uint8_t unclaimed_read(uint16_t port);
  // A word access at a port without a word handler, as two byte accesses.
  // Out of line, so that the word access with a handler, which is the usual
  // one, keeps no registers of its own and ends in a jump to the handler.
  uint16_t read16_as_bytes(uint16_t port);
  void write16_as_bytes(uint16_t port, uint16_t value);

  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<Owned>> owned_;  // by slot number
  ZeroedBytes slot_of_;                        // by port
  // The unclaimed accesses reported, two flags a port (read, write): made
  // at the first report.
  std::vector<bool> reported_;
  Unclaimed unclaimed_;
};

}  // namespace pc
