// The module layouts the player knows by their signature: four bytes at
// `module_signature_offset`, the channel count they give, and the card
// volume a full sample volume becomes (fewer for more voices at once).
#pragma once

#include <stdint.h>

namespace intro {

inline constexpr int module_signature_offset = 1080;
inline constexpr int module_signature_size = 4;

struct ModuleSignature {
  char text[module_signature_size + 1];
  uint16_t channel_count;
  uint16_t volume_scale;
};

inline constexpr ModuleSignature module_signatures[] = {
    {"M.K.", 4, 64}, {"FLT4", 4, 64}, {"6CHN", 6, 48}, {"8CHN", 8, 32}, {"OCTA", 8, 32},
};

}  // namespace intro
