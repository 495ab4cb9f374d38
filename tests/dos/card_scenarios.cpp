// The card scenarios (card_scenarios.h) played through the face: the card is
// reset to twenty silent voices, the tones go into its memory, and a 1 kHz
// timer routine plays the timeline, one scene after the other, as the music
// player drives the card from its own timer routine and with its own card
// access routines.
#include "tests/dos/card_scenarios.h"

#include "intro/music/gus_card.h"
#include "intro/music/player.h"
#include "pc/face.h"
#include "tests/dos/card_scenarios_program.h"

namespace card_scenarios {

namespace {

using namespace intro;
using gus_reg::active_voices;
using gus_reg::current_volume;
using gus_reg::end_high;
using gus_reg::frequency_control;
using gus_reg::loop_start_high;
using gus_reg::pan;
using gus_reg::position_high;
using gus_reg::ramp_control;
using gus_reg::ramp_end;
using gus_reg::ramp_rate;
using gus_reg::ramp_start;
using gus_reg::voice_control;
constexpr uint8_t stop = voice_control_value::stop;  // voice and ramp control alike
constexpr uint8_t play_once = voice_control_value::play_once;
constexpr uint8_t play_looping = voice_control_value::play_looping;
constexpr uint8_t play_bidirectional = 0x18;
constexpr uint8_t play_16_bit_looping = 0x0C;
constexpr uint8_t ramp_stopped_with_rollover = 0x07;
constexpr uint8_t centre_pan = 7;
// Ramp ends for the ramp scenes: 800h and F00h (the registers hold the top 8 bits).
constexpr uint8_t ramp_low = 0x80;
constexpr uint8_t ramp_high = 0xF0;
constexpr uint16_t ramp_low_volume = 0x8000;
constexpr uint16_t ramp_high_volume = 0xF000;
constexpr uint16_t rewritten_volume = 0xD000;
constexpr uint8_t stop_byte = 0x40;
constexpr uint32_t stop_address = 0x8000;  // 4 cycles of the sine, then 40h

constexpr uint16_t pic_command_port = 0x20;
constexpr uint8_t end_of_interrupt = 0x20;
constexpr uint16_t pit_control_port = 0x43;
constexpr uint16_t pit_channel0_port = 0x40;
constexpr uint8_t pit_channel0_square_wave = 0x36;
constexpr uint16_t one_ms_divisor = 1193;
constexpr uint16_t timer_vector_offset = 8 * 4;
constexpr uint16_t input_status_port = 0x3DA;  // polled while the timeline runs

constexpr int8_t sine[tone_length] = {
    0,    10,   20,  29,  38,  47,  56,  63,  71,  77,  83,  88,  92,  96,  98,  100,
    100,  100,  98,  96,  92,  88,  83,  77,  71,  63,  56,  47,  38,  29,  20,  10,
    0,    -10,  -20, -29, -38, -47, -56, -63, -71, -77, -83, -88, -92, -96, -98, -100,
    -100, -100, -98, -96, -92, -88, -83, -77, -71, -63, -56, -47, -38, -29, -20, -10};

struct Timeline {
  uint16_t base;
  // Reached through the record: real-mode code cannot name the table's
  // 32-bit address directly.
  const Scene* scenes;
  volatile int32_t ms;
  int scene;
  int32_t scene_start;
};

// --- the card, through the player's own access routines ---------------------------

void silence(uint16_t base, uint8_t voice) {
  gus_select_voice(base, voice);
  gus_write8(base, voice_control, stop);
  gus_write8(base, ramp_control, stop);
  gus_write16(base, current_volume, 0);
}

// Voice `voice` on a tone from `start` (its loop start too) to `end`.
void play(uint16_t base, uint8_t voice, uint32_t start, uint32_t end, uint8_t control,
          uint16_t volume, uint8_t pan_position) {
  gus_select_voice(base, voice);
  gus_write8(base, voice_control, stop);
  gus_write8(base, ramp_control, stop);
  gus_write_address(base, loop_start_high, start);
  gus_write_address(base, end_high, end);
  gus_write_address(base, position_high, start);
  gus_write16(base, frequency_control, tone_frequency);
  gus_write16(base, current_volume, volume);
  gus_write8(base, pan, pan_position);
  gus_write8(base, voice_control, control);
}
void play_sine(uint16_t base, uint16_t volume, uint8_t pan_position) {
  play(base, 0, sine_address, sine_address + tone_length, play_looping, volume, pan_position);
}

void set_active_voices(uint16_t base, int voices) {
  gus_write8(base, active_voices, static_cast<uint8_t>(active_voices_flags | (voices - 1)));
}

// Ramp control stopped, the ends written, then the ramp started.
void ramp(uint16_t base, uint8_t low, uint8_t high, uint8_t direction) {
  gus_write8(base, ramp_control, stop);
  gus_write16(base, ramp_start, static_cast<uint16_t>(low << 8));
  gus_write16(base, ramp_end, static_cast<uint16_t>(high << 8));
  gus_write8(base, ramp_control, direction);
}

// --- the scenes -------------------------------------------------------------------

void start_body(uint16_t base, const Scene& scene) {
  switch (scene.kind) {
    case Kind::volume:
      play_sine(base, scene.value, 0);
      break;
    case Kind::pan:
      play_sine(base, steady_volume, static_cast<uint8_t>(scene.value));
      break;
    case Kind::ramp_up:
    case Kind::ramp_rewritten:
      play_sine(base, ramp_low_volume, 0);
      gus_write8(base, ramp_rate, static_cast<uint8_t>(scene.value));
      break;
    case Kind::ramp_down:
      play_sine(base, ramp_high_volume, 0);
      gus_write8(base, ramp_rate, static_cast<uint8_t>(scene.value));
      break;
    case Kind::loop_forward:
      play(base, 0, saw_address, saw_address + tone_length, play_looping, steady_volume, 0);
      break;
    case Kind::loop_bidirectional:
      play(base, 0, saw_address, saw_address + tone_length, play_bidirectional, steady_volume, 0);
      break;
    case Kind::rollover:
      play(base, 0, once_address, once_address + once_length, play_once, steady_volume, 0);
      gus_write8(base, ramp_control, ramp_stopped_with_rollover);
      break;
    case Kind::stop_at_end:
      play(base, 0, stop_address, stop_address + once_length, play_once, steady_volume, 0);
      break;
    case Kind::note_cut:
      play(base, 0, square_address, square_address + tone_length, play_looping, steady_volume, 0);
      break;
    case Kind::sixteen_bit:
      // 16-bit voices count samples: sample a is at byte (a & C0000h) | (a & 1FFFFh) << 1.
      play(base, 0, wide_sine_address >> 1, (wide_sine_address >> 1) + tone_length,
           play_16_bit_looping, steady_volume, 0);
      break;
    case Kind::voices:
      set_active_voices(base, scene.value);
      play_sine(base, steady_volume, 0);
      break;
    case Kind::player_passes:
      play_sine(base, player_volume, player_pan);
      gus_write8(base, ramp_rate, ramp_rate_fast);
      break;
  }
}

// The player's two passes for a note start on the same sample.
void fade_pass(uint16_t base) {
  gus_select_voice(base, 0);
  ramp(base, player_quietest >> 8, player_volume >> 8, ramp_control_value::down);
}
void update_pass(uint16_t base) {
  gus_select_voice(base, 0);
  gus_write8(base, voice_control, stop);
  settle_delay(base);
  gus_write_address(base, position_high, sine_address);
  settle_delay(base);
  ramp(base, player_quietest >> 8, player_volume >> 8, ramp_control_value::up);
  gus_write16(base, frequency_control, tone_frequency);
  gus_write8(base, voice_control, play_looping);
  settle_delay(base);
}

// What the body does `at` ms after its start.
void body_step(uint16_t base, const Scene& scene, int at) {
  switch (scene.kind) {
    case Kind::ramp_up:
    case Kind::ramp_rewritten:
      if (at == ramp_start_ms) ramp(base, ramp_low, ramp_high, ramp_control_value::up);
      if (scene.kind == Kind::ramp_rewritten && at == volume_rewrite_at_ms) {
        gus_write16(base, current_volume, rewritten_volume);
      }
      break;
    case Kind::ramp_down:
      if (at == ramp_start_ms) ramp(base, ramp_low, ramp_high, ramp_control_value::down);
      break;
    case Kind::note_cut:
      if (at == ramp_start_ms) gus_write16(base, frequency_control, 0);
      break;
    case Kind::player_passes:
      for (int pass_at : player_pass_at_ms) {
        if (at == pass_at) fade_pass(base);
        if (at == pass_at + 1) update_pass(base);
      }
      break;
    default:
      break;
  }
}

void scene_step(uint16_t base, const Scene& scene, int t) {
  if (t == 0) {
    play(base, 1, sine_address, sine_address + tone_length, play_looping, marker_volume,
         centre_pan);
  } else if (t == marker_ms) {
    silence(base, 1);
  } else if (t >= body_offset_ms && t < body_offset_ms + scene.body_ms) {
    gus_select_voice(base, 0);
    if (t == body_offset_ms) start_body(base, scene);
    body_step(base, scene, t - body_offset_ms);
  } else if (t == body_offset_ms + scene.body_ms) {
    silence(base, 0);
    if (scene.kind == Kind::voices) set_active_voices(base, replay_voice_count);
  }
}

void timer_routine(void* context) {
  auto& timeline = *static_cast<Timeline*>(context);
  face::port_out(pic_command_port, end_of_interrupt);
  const int32_t now = timeline.ms;
  if (timeline.scene < scene_count) {
    const Scene& scene = timeline.scenes[timeline.scene];
    scene_step(timeline.base, scene, static_cast<int>(now - timeline.scene_start));
    if (now - timeline.scene_start + 1 == scene_length_ms(scene)) {
      ++timeline.scene;
      timeline.scene_start = now + 1;
    }
  }
  timeline.ms = now + 1;
}

// --- set-up -----------------------------------------------------------------------

// The card as the player's own set-up leaves it (twenty voices, all stopped),
// then every voice silent and centred, and the line output on.
void init_card(uint16_t base) {
  static MusicPlayer player;
  player.gus_base_port = base;
  intro::init_card(player);
  for (uint8_t voice = 0; voice < gus_voice_count; ++voice) {
    silence(base, voice);
    gus_write8(base, pan, centre_pan);
  }
  face::port_out(static_cast<uint16_t>(base + gus_port::mix_control),
                 mix_control_value::line_out_on);
}

void upload_tones(uint16_t base) {
  for (uint32_t i = 0; i < tone_length; ++i) {
    gus_poke(base, sine_address + i, static_cast<uint8_t>(sine[i]));
    gus_poke(base, saw_address + i, static_cast<uint8_t>(-96 + 3 * static_cast<int>(i)));
    gus_poke(base, square_address + i, static_cast<uint8_t>(i < tone_length / 2 ? 64 : -64));
    const int16_t wide = static_cast<int16_t>(sine[i] * 256);
    gus_poke(base, wide_sine_address + 2 * i, static_cast<uint8_t>(wide));
    gus_poke(base, wide_sine_address + 2 * i + 1, static_cast<uint8_t>(wide >> 8));
  }
  for (uint32_t i = 0; i < once_length; ++i) {
    gus_poke(base, once_address + i, static_cast<uint8_t>(sine[i % tone_length]));
    gus_poke(base, stop_address + i, static_cast<uint8_t>(sine[i % tone_length]));
  }
  gus_poke(base, stop_address + once_length, stop_byte);
  gus_poke(base, stop_address + once_length + 1, stop_byte);
  for (uint32_t i = 0; i < octave_up_length; ++i) {
    gus_poke(base, once_address + once_length + i,
             static_cast<uint8_t>(sine[(2 * i) % tone_length]));
  }
}

uint16_t read16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}
void write16_at(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void set_timer_divisor(uint16_t divisor) {
  face::port_out(pit_control_port, pit_channel0_square_wave);
  face::port_out(pit_channel0_port, static_cast<uint8_t>(divisor));
  face::port_out(pit_channel0_port, static_cast<uint8_t>(divisor >> 8));
}

}  // namespace

void run(uint16_t base) {
  init_card(base);
  upload_tones(base);

  static Timeline timeline;
  timeline.base = base;
  timeline.scenes = scenes;
  timeline.ms = 0;
  timeline.scene = 0;
  timeline.scene_start = scene_start_ms(0);
  uint8_t* vector = face::far_pointer(0, timer_vector_offset);
  face::disable_interrupts();
  const face::FarAddress previous{read16(vector), read16(vector + 2)};
  const face::FarAddress routine = face::interrupt_routine_address(timer_routine, &timeline);
  write16_at(vector, routine.offset);
  write16_at(vector + 2, routine.segment);
  set_timer_divisor(one_ms_divisor);
  face::enable_interrupts();
  while (timeline.ms < timeline_ms + gap_ms) (void)face::port_in(input_status_port);
  face::disable_interrupts();
  set_timer_divisor(0);
  write16_at(vector, previous.offset);
  write16_at(vector + 2, previous.segment);
  face::enable_interrupts();
  for (uint8_t voice = 0; voice < gus_voice_count; ++voice) silence(base, voice);
  face::dos_print_string("card scenarios done\r\n$");
}

}  // namespace card_scenarios
