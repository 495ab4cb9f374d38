#include "intro/show/show.h"

#include "intro/assets/assets.h"
#include "intro/display/display.h"
#include "intro/display/hardware.h"
#include "intro/intro.h"
#include "intro/moire/moire_scene.h"
#include "intro/moire/ring_bitmap.h"
#include "intro/scenes/scenes.h"
#include "intro/show/pacing.h"
#include "intro/vectors/vector_scenes.h"
#include "pc/face.h"

namespace intro {

namespace {
constexpr uint16_t program_paragraphs = 20000;  // 320,000 bytes; the rest goes back to DOS
}  // namespace

uint16_t read_port_choice() {
  for (;;) {
    const uint8_t key = face::dos_read_char_no_echo();
    // "0" is accepted too, although the menu lists only 1 to 8.
    if (key >= '0' && key <= '8') return gus_port_for_digit(static_cast<uint8_t>(key - '0'));
  }
}

// Out of line: in the real-mode build, where the trace is a no-op, each
// scene's start then costs a call rather than a copy of this.
[[gnu::noinline]] void announce_scene(ShowScene scene) {
  const uint8_t number = static_cast<uint8_t>(scene);
  const face::TraceValue place[] = {{"number", number}};
  face::trace_event("scene", {"name", show_scene_names[number]}, place, 1);
}

void program_entry(Intro& intro) {
  const face::DosResult resized =
      face::dos_resize_memory(face::program_prefix_segment(), program_paragraphs);
  if (resized.carry) face::dos_terminate(static_cast<uint8_t>(resized.ax));

  face::dos_print_string(port_menu_text);
  intro.music.gus_base_port = read_port_choice();

  init_card(intro.music);
  reset_replay(intro.music);
  (void)load_module(intro.music, module_file_name);  // the show runs with or without it
  start_replay(intro.music);

  // The menu goes; the screen stays black while the tables are built.
  set_video_mode(mode::planar);
  build_sine_table(intro.display.sine_table);
  build_ring_bitmap(intro);

  announce_scene(ShowScene::title);
  set_mode_13h_black();
  title_pictures(intro);
  title_morph(intro);
  wait_frames(intro, frames_after_title);

  for (;;) show_cycle(intro);
}

void show_cycle(Intro& intro) {
  announce_scene(ShowScene::digits);
  setup_digits_scene(intro);
  run_digits_scene(intro);

  announce_scene(ShowScene::page1);
  text_page_setup();
  type_text(intro, page_text_1);
  wait_frames(intro, frames_after_text_page);

  announce_scene(ShowScene::moire);
  setup_moire_scene(intro);
  run_moire_scene(intro);

  announce_scene(ShowScene::page2);
  text_page_setup();
  type_text(intro, page_text_2);
  wait_frames(intro, frames_after_text_page);

  announce_scene(ShowScene::gears);
  setup_gears_scene(intro);
  run_gears_scene(intro);

  announce_scene(ShowScene::page3);
  text_page_setup();
  type_text(intro, page_text_3);
  wait_frames(intro, frames_after_text_page);
}

}  // namespace intro
