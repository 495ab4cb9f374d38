// Sample synthesis: turns a recipe into the 8-bit signed bytes of a sample.
//
// All arithmetic is integer (see fixed_math.h), so a recipe always gives the
// same bytes. Layers are rendered one after the other into a Q15 mix, master
// filters and mixes of earlier samples act on the mix in the order written,
// then the end of a one-shot is faded to silence and the whole is scaled so
// that its peak sits at the recipe's `normalize` level.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "score.h"

namespace compose {

struct FinishedSample {
  int base_note = 12;
  std::vector<int8_t> data;
};

using FinishedSamples = std::array<std::optional<FinishedSample>, kSampleSlots>;

// Synthesizes one recipe. `finished` holds the samples already made (for the
// recipe's mix steps). Throws ScoreError naming the recipe line at fault.
std::vector<int8_t> synthesize(const SampleRecipe& recipe, const FinishedSamples& finished);

// Length in bytes the recipe asks for (rounded up to whole 2-byte words).
int64_t recipe_length(const SampleRecipe& recipe);

}  // namespace compose
