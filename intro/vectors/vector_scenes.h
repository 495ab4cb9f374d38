// The two scenes of turning XOR-filled outlines.
#pragma once

namespace intro {

struct Intro;

void setup_digits_scene(Intro& intro);
void run_digits_scene(Intro& intro);
void setup_gears_scene(Intro& intro);
void run_gears_scene(Intro& intro);

}  // namespace intro
