// What the C++ side asks of the page's script (host/web/page/page.js).
#pragma once

#include <cstdint>

namespace web::page {

// The picture of one retrace: RGB24 at `rgb`, valid until the next call;
// `seconds` is when it is shown (web::frame_seconds).
void show_picture(const uint8_t* rgb, int width, int height, double frame_number, int video_mode,
                  double seconds);
// Stereo frames of the card's sound at `rate_hz`, left then right, in
// [-1, 1); valid until the call returns.
void queue_sound(const float* samples, int frames, double rate_hz);
// The newest picture is due `ms` from now on the page's clock.
void picture_due_in(double ms);
// The clock the machine keeps time with, in ms, and a number that changes
// whenever that clock is replaced by another (the audio clock takes over).
double clock_ms();
int clock_epoch();
// Whether the page holds the show (its clock then stands still).
bool paused();
// The page's own clock in ms, for how long the program has held the page.
double wall_ms();
// Suspends the program and lets the browser run for `ms` (at once when 0),
// or less when the page plays, pauses, steps or seeks meanwhile.
void sleep_ms(double ms);
// A run ended with this status and message (empty: the program's own end).
void run_ended(int exit_status, const char* message);
// A line for the page's message area.
void message(const char* text);
// The page's timeline, as web::timeline_json writes it; and that the page
// is to ask for one (the configuration changed).
void timeline(const char* json);
void timeline_wanted();
// Suspends until the page asks for another run.
void wait_for_restart();

}  // namespace web::page
