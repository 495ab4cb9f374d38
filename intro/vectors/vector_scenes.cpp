#include "intro/vectors/vector_scenes.h"

namespace intro {

// Not built yet: named no-ops, so that the show cycle keeps its shape.
void setup_digits_scene(Intro&) {}
void run_digits_scene(Intro&) {}
void setup_gears_scene(Intro&) {}
void run_gears_scene(Intro&) {}

}  // namespace intro
