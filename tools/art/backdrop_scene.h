// The text pages' photograph as a modelled scene: a person asleep on their
// side on a mattress, head on a pillow, a blanket pulled up to the shoulder,
// in soft window light. The scene is made of signed distance fields and
// ray-marched, with soft shadows and ambient occlusion.
#pragma once

#include <vector>

namespace art {

// Renders the scene at `width` x `height` with `samples` x `samples` rays
// per pixel, in linear RGB (three floats per pixel, rows top to bottom).
// The result does not depend on `threads`.
std::vector<float> render_backdrop_scene(int width, int height, int samples, int threads);

}  // namespace art
