#include "intro/moire/moire_scene.h"

namespace intro {

// Not built yet: named no-ops, so that the show cycle keeps its shape.
void build_ring_bitmap(Intro&) {}
void setup_moire_scene(Intro&) {}
void run_moire_scene(Intro&) {}

}  // namespace intro
