// The card scenarios as a program: plays the timeline of card_scenarios.h on
// the card at `base` and returns when it is over (the timer as it was).
#pragma once

#include <stdint.h>

namespace card_scenarios {
void run(uint16_t base);
}
