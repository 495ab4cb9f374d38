// The picture scenes: the title and the text pages.
#pragma once

#include <stdint.h>

namespace intro {

struct Intro;

void title_pictures(Intro& intro);
void title_morph(Intro& intro);
void text_page_setup(Intro& intro);
void type_text(Intro& intro, const uint8_t* text);

}  // namespace intro
