// The interrupt controller: which line it delivers, and what an end of
// interrupt ends.
#include "pc/pic/pic.h"

#include <gtest/gtest.h>

#include "pc/bus.h"

namespace {

struct PicState {
  uint8_t in_service;
  uint8_t requests;
  uint8_t mask;
};

// A controller with the lines of `state.in_service` in service, those of
// `state.requests` asking and the mask set.
void set_state(pc::Bus& bus, pc::Pic& pic, const PicState& state) {
  for (int irq = 0; irq < 8; ++irq) {
    if (state.in_service & (1u << irq)) {
      pic.request(irq);
      pic.acknowledge(irq);
    }
  }
  for (int irq = 0; irq < 8; ++irq) {
    if (state.requests & (1u << irq)) pic.request(irq);
  }
  bus.write8(pc::pic_port::mask, state.mask);
}

TEST(PicTest, DeliversTheHighestUnmaskedRequestAboveEveryLineInService) {
  struct Case {
    PicState state;
    int deliverable;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00}, -1},                           // nothing asks
      {{0x00, 0x01, 0x00}, 0},  {{0x00, 0x82, 0x00}, 1},  // IRQ1 before IRQ7
      {{0x00, 0x82, 0x02}, 7},                            // IRQ1 masked
      {{0x00, 0x80, 0x80}, -1},                           // the only request masked
      {{0x01, 0x02, 0x00}, -1},                           // IRQ0 in service blocks IRQ1
      {{0x04, 0x02, 0x00}, 1},                            // IRQ2 in service, IRQ1 above it
      {{0x02, 0x02, 0x00}, -1},                           // a line in service blocks itself
      {{0x04, 0x0A, 0x02}, -1},  // IRQ1 masked; IRQ3 is below IRQ2 in service
      {{0x80, 0x00, 0xFF}, -1},
  };
  for (const Case& c : cases) {
    pc::Bus bus;
    pc::Pic pic(bus);
    set_state(bus, pic, c.state);
    EXPECT_EQ(pic.deliverable(), c.deliverable)
        << "in service " << int(c.state.in_service) << " requests " << int(c.state.requests)
        << " mask " << int(c.state.mask);
  }
}

TEST(PicTest, AnEndOfInterruptEndsTheHighestLineInServiceOrTheOneNamed) {
  struct Case {
    uint8_t in_service;
    uint8_t command;
    uint8_t in_service_after;
  };
  const Case cases[] = {
      {0x00, 0x20, 0x00},                      // nothing in service
      {0x01, 0x20, 0x00}, {0x0C, 0x20, 0x08},  // IRQ2 before IRQ3
      {0x80, 0x20, 0x00}, {0x0C, 0x63, 0x04},  // specific: IRQ3
      {0x0C, 0x61, 0x0C},                      // specific, for a line not in service
      {0x0C, 0x0B, 0x0C},                      // OCW3: no end of interrupt
      {0x0C, 0x00, 0x0C},                      // no EOI bit
      {0x0C, 0x11, 0x00},                      // re-initialisation clears in-service
  };
  for (const Case& c : cases) {
    pc::Bus bus;
    pc::Pic pic(bus);
    set_state(bus, pic, {c.in_service, 0, 0});
    bus.write8(pc::pic_port::command, c.command);
    EXPECT_EQ(pic.in_service(), c.in_service_after)
        << "in service " << int(c.in_service) << " command " << int(c.command);
  }
}

TEST(PicTest, TheCommandPortReadsRequestsOrInServiceAsOcw3Selects) {
  pc::Bus bus;
  pc::Pic pic(bus);
  set_state(bus, pic, {0x04, 0x81, 0x10});
  EXPECT_EQ(bus.read8(pc::pic_port::command), 0x81);
  bus.write8(pc::pic_port::command, 0x0B);  // read in-service
  EXPECT_EQ(bus.read8(pc::pic_port::command), 0x04);
  bus.write8(pc::pic_port::command, 0x0A);  // read requests
  EXPECT_EQ(bus.read8(pc::pic_port::command), 0x81);
  EXPECT_EQ(bus.read8(pc::pic_port::mask), 0x10);
}

}  // namespace
