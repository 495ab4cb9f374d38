// The card scenarios: a timeline of short scenes, each played on one voice
// of the sound card, that CARDSCN.EXE plays in DOSBox and on the stand-in PC
// alike, so that the two cards' output can be compared scene by scene.
//
// Every scene starts with a marker (voice 1, a loud 10 ms tone) that the
// comparison finds in each recording; the scene's body starts 50 ms after
// the marker on voice 0 and is followed by 100 ms of silence. Times are in
// milliseconds of the program's 1 kHz timer. Freestanding: the DOS program
// includes it too.
#pragma once

#include <stdint.h>

namespace card_scenarios {

enum class Kind : uint8_t {
  volume,          // a steady tone at volume `value` (register 09h), full left
  pan,             // a steady tone at E000h and pan position `value`
  ramp_up,         // from 800h up to F00h at ramp rate `value`
  ramp_down,       // from F00h down to 800h at ramp rate `value`
  ramp_rewritten,  // ramp rate 90h up, the current volume rewritten mid-ramp
  loop_forward,    // a looping sawtooth
  loop_bidirectional,
  rollover,       // one pass of a tone, then on past its end into a tone an octave up
  stop_at_end,    // one pass of a tone, then stopped on a byte of 40h
  note_cut,       // a looping square frozen in mid-tone (frequency 0), as a note cut does
  sixteen_bit,    // a 16-bit tone of the 8-bit tone's level
  voices,         // a steady tone with `value` active voices
  player_passes,  // the player's fade pass, then its update pass one interrupt later, 3 times
};

struct Scene {
  Kind kind;
  uint16_t value;
  uint16_t body_ms;
};

constexpr int marker_ms = 10;
constexpr int body_offset_ms = 50;
constexpr int gap_ms = 100;
// A ramp's body: the start level for 100 ms, the ramp, the end level.
constexpr int ramp_start_ms = 100;
constexpr int player_pass_at_ms[3] = {100, 300, 500};
constexpr int volume_rewrite_at_ms = 200;  // 100 ms into the ramp

inline constexpr Scene scenes[] = {
    // The volume register across its range: exponents and mantissas.
    {Kind::volume, 0xFFF0, 120},
    {Kind::volume, 0xF800, 120},
    {Kind::volume, 0xF000, 120},
    {Kind::volume, 0xEC00, 120},
    {Kind::volume, 0xE800, 120},
    {Kind::volume, 0xE400, 120},
    {Kind::volume, 0xE000, 120},
    {Kind::volume, 0xD800, 120},
    {Kind::volume, 0xD000, 120},
    {Kind::volume, 0xC000, 120},
    {Kind::volume, 0xB000, 120},
    {Kind::volume, 0xA000, 120},
    {Kind::volume, 0x9000, 120},
    // Pan 0 to 15.
    {Kind::pan, 0, 100},
    {Kind::pan, 1, 100},
    {Kind::pan, 2, 100},
    {Kind::pan, 3, 100},
    {Kind::pan, 4, 100},
    {Kind::pan, 5, 100},
    {Kind::pan, 6, 100},
    {Kind::pan, 7, 100},
    {Kind::pan, 8, 100},
    {Kind::pan, 9, 100},
    {Kind::pan, 10, 100},
    {Kind::pan, 11, 100},
    {Kind::pan, 12, 100},
    {Kind::pan, 13, 100},
    {Kind::pan, 14, 100},
    {Kind::pan, 15, 100},
    // Ramps at each rate scale (800h to F00h: 1792 steps).
    {Kind::ramp_up, 0x08, 320},    // 8 a frame: 7 ms
    {Kind::ramp_down, 0x08, 320},  //
    {Kind::ramp_up, 0x48, 380},    // 8 every 8th frame: 58 ms
    {Kind::ramp_down, 0x48, 380},  //
    {Kind::ramp_up, 0x90, 560},    // 16 every 64th frame: 232 ms
    {Kind::ramp_down, 0x90, 560},  //
    {Kind::ramp_up, 0xFF, 820},    // 63 every 512th frame: 29 steps, 481 ms
    {Kind::ramp_down, 0xFF, 820},  //
    {Kind::ramp_rewritten, 0x90, 500},
    // Where a voice goes at its end.
    {Kind::loop_forward, 0, 300},
    {Kind::loop_bidirectional, 0, 300},
    {Kind::rollover, 0, 300},
    {Kind::stop_at_end, 0, 300},
    {Kind::note_cut, 0, 300},
    {Kind::sixteen_bit, 0, 300},
    // The frame rate follows the active voices (the tone's register is the same).
    {Kind::voices, 14, 300},
    {Kind::voices, 20, 300},
    {Kind::voices, 32, 300},
    {Kind::player_passes, 0, 700},
};
constexpr int scene_count = sizeof scenes / sizeof scenes[0];

constexpr int scene_length_ms(const Scene& scene) {
  return body_offset_ms + scene.body_ms + gap_ms;
}
// When scene `index` starts (its marker), from the timeline's start.
constexpr int32_t scene_start_ms(int index) {
  int32_t at = gap_ms;
  for (int i = 0; i < index; ++i) at += scene_length_ms(scenes[i]);
  return at;
}
constexpr int32_t timeline_ms = scene_start_ms(scene_count);

// The card's memory: the tones the scenes play.
constexpr uint32_t sine_address = 0x1000;    // 64 bytes, one cycle, amplitude 100
constexpr uint32_t saw_address = 0x2000;     // 64 bytes, -96 to +93 in steps of 3
constexpr uint32_t square_address = 0x3000;  // 64 bytes, +64 then -64
constexpr uint32_t once_address = 0x4000;    // 4 cycles of the sine, then 40h
constexpr uint32_t once_length = 256;
constexpr uint32_t octave_up_length = 4096;      // after `once`: 32-byte cycles
constexpr uint32_t wide_sine_address = 0x20000;  // 16-bit, 64 samples, amplitude 25600
constexpr int tone_length = 64;
constexpr uint16_t tone_frequency = 1024;  // one sample a frame: 482 Hz at 20 voices
constexpr uint16_t marker_volume = 0xE000;
constexpr uint16_t steady_volume = 0xE000;
constexpr uint16_t player_volume = 0xDF80;  // the player's loudest volume word
constexpr uint16_t player_quietest = 0x4E20;
constexpr uint8_t player_pan = 6;

}  // namespace card_scenarios
