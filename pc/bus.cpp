#include "pc/bus.h"

#include "pc/check.h"

namespace pc {

namespace {
constexpr uint8_t open_bus_value = 0xFF;
constexpr int port_count = 0x10000;
// Slot numbers are bytes: the empty slot and as many ports as have their own.
constexpr size_t slots_max = 0x100;
}  // namespace

Bus::Bus() : slot_of_(port_count) {
  slots_.reserve(slots_max);
  slots_.emplace_back();
  owned_.push_back(std::make_unique<Owned>());
}

uint8_t Bus::own_slot(uint16_t port) {
  uint8_t& number = slot_of_[port];
  if (number == 0) {
    check(slots_.size() < slots_max, "more ports claimed than the bus has slots for");
    number = static_cast<uint8_t>(slots_.size());
    slots_.emplace_back();
    owned_.push_back(std::make_unique<Owned>());
  }
  return number;
}

// Any callable: kept in the slot's own record, and called through a quick
// handler that has it as its context.
void Bus::on_read(uint16_t port, Read8 handler, NextChange next_change) {
  Owned& owned = *owned_[own_slot(port)];
  owned.read8 = std::move(handler);
  on_read(
      port, &owned.read8, [](void* function) { return (*static_cast<Read8*>(function))(); },
      std::move(next_change));
}
void Bus::on_write(uint16_t port, Write8 handler) {
  Owned& owned = *owned_[own_slot(port)];
  owned.write8 = std::move(handler);
  on_write(port, &owned.write8,
           [](void* function, uint8_t value) { (*static_cast<Write8*>(function))(value); });
}
void Bus::on_read16(uint16_t port, Read16 handler) {
  Owned& owned = *owned_[own_slot(port)];
  owned.read16 = std::move(handler);
  on_read16(port, &owned.read16,
            [](void* function) { return (*static_cast<Read16*>(function))(); });
}
void Bus::on_write16(uint16_t port, Write16 handler) {
  Owned& owned = *owned_[own_slot(port)];
  owned.write16 = std::move(handler);
  on_write16(port, &owned.write16,
             [](void* function, uint16_t value) { (*static_cast<Write16*>(function))(value); });
}

template <typename Quick>
void Bus::set_quick(uint16_t port, Quick Slot::*handler, void* Slot::*context_of, Quick function,
                    void* context) {
  Slot& slot = slots_[own_slot(port)];
  slot.*handler = function;
  slot.*context_of = context;
}
void Bus::on_read(uint16_t port, void* context, QuickRead8 handler, NextChange next_change) {
  set_quick(port, &Slot::read8, &Slot::read8_context, handler, context);
  owned_[slot_of_[port]]->next_change = std::move(next_change);
}
void Bus::on_write(uint16_t port, void* context, QuickWrite8 handler) {
  set_quick(port, &Slot::write8, &Slot::write8_context, handler, context);
}
void Bus::on_read16(uint16_t port, void* context, QuickRead16 handler) {
  set_quick(port, &Slot::read16, &Slot::read16_context, handler, context);
}
void Bus::on_write16(uint16_t port, void* context, QuickWrite16 handler) {
  set_quick(port, &Slot::write16, &Slot::write16_context, handler, context);
}

void Bus::report(uint16_t port, bool write) {
  if (reported_.empty()) reported_.resize(2 * port_count);
  const size_t flag = 2 * size_t{port} + (write ? 1 : 0);
  if (reported_[flag]) return;
  reported_[flag] = true;
  if (unclaimed_) unclaimed_(port, write);
}

uint8_t Bus::unclaimed_read(uint16_t port) {
  report(port, false);
  return open_bus_value;
}

uint16_t Bus::read16_as_bytes(uint16_t port) {
  const uint8_t low = read8(port);
  const uint8_t high = read8(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(low | (high << 8));
}

void Bus::write16_as_bytes(uint16_t port, uint16_t value) {
  write8(port, static_cast<uint8_t>(value));
  write8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

int64_t Bus::next_change_ns(uint16_t port) const {
  const Owned& owned = *owned_[slot_of_[port]];
  return owned.next_change ? owned.next_change() : -1;
}

}  // namespace pc
