// The ring image and the moire scene that slides two windows of it.
#pragma once

namespace intro {

struct Intro;

void build_ring_bitmap(Intro& intro);
void setup_moire_scene(Intro& intro);
void run_moire_scene(Intro& intro);

}  // namespace intro
