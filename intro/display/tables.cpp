#include "intro/display/tables.h"

namespace intro {

// Each source step is split into four with additions only: the difference
// divided by 4, floored (an arithmetic shift), so the three in-between
// entries lie on a line whose last step may be up to 3 longer.
void build_sine_table(SineTable& table) {
  for (int i = 0; i < sine_source_entries - 1; ++i) {
    const int32_t start = sine_source.values[i];
    const int32_t step = (sine_source.values[i + 1] - start) >> 2;
    table.entries[4 * i] = start;
    table.entries[4 * i + 1] = start + step;
    table.entries[4 * i + 2] = start + 2 * step;
    table.entries[4 * i + 3] = start + 3 * step;
  }
}

}  // namespace intro
