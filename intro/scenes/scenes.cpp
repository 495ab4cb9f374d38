#include "intro/scenes/scenes.h"

namespace intro {

// Not built yet: named no-ops, so that the show cycle keeps its shape.
void title_pictures(Intro&) {}
void title_morph(Intro&) {}
void text_page_setup(Intro&) {}
void type_text(Intro&, const uint8_t*) {}

}  // namespace intro
