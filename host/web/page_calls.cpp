// The page's script is reached through `Module.page`, an object page.js
// hands to the module when it creates it.
#include "host/web/page_calls.h"

#include <emscripten.h>

namespace {

EM_JS(void, js_show_picture,
      (const uint8_t* rgb, int width, int height, double frame_number, int video_mode,
       double seconds),
      { Module.page.showPicture(rgb, width, height, frame_number, video_mode, seconds); });
EM_JS(void, js_queue_sound, (const float* samples, int frames, double rate_hz),
      { Module.page.queueSound(samples, frames, rate_hz); });
EM_JS(void, js_picture_due_in, (double ms), { Module.page.pictureDueIn(ms); });
EM_JS(double, js_clock_ms, (), { return Module.page.clockMs(); });
EM_JS(int, js_clock_epoch, (), { return Module.page.clockEpoch(); });
EM_JS(int, js_paused, (), { return Module.page.paused() ? 1 : 0; });
EM_JS(void, js_timeline, (const char* json), { Module.page.timeline(UTF8ToString(json)); });
EM_JS(void, js_timeline_wanted, (), { Module.page.timelineWanted(); });
EM_JS(double, js_wall_ms, (), { return performance.now(); });
EM_ASYNC_JS(void, js_sleep_ms, (double ms), { await Module.page.sleep(ms); });
EM_JS(void, js_run_ended, (int exit_status, const char* message),
      { Module.page.runEnded(exit_status, UTF8ToString(message)); });
EM_JS(void, js_message, (const char* text), { Module.page.message(UTF8ToString(text)); });
EM_ASYNC_JS(void, js_wait_for_restart, (), { await Module.page.waitForRestart(); });

}  // namespace

namespace web::page {

void show_picture(const uint8_t* rgb, int width, int height, double frame_number, int video_mode,
                  double seconds) {
  js_show_picture(rgb, width, height, frame_number, video_mode, seconds);
}
void queue_sound(const float* samples, int frames, double rate_hz) {
  js_queue_sound(samples, frames, rate_hz);
}
void picture_due_in(double ms) {
  js_picture_due_in(ms);
}
double clock_ms() {
  return js_clock_ms();
}
int clock_epoch() {
  return js_clock_epoch();
}
bool paused() {
  return js_paused() != 0;
}
void timeline(const char* json) {
  js_timeline(json);
}
void timeline_wanted() {
  js_timeline_wanted();
}
double wall_ms() {
  return js_wall_ms();
}
void sleep_ms(double ms) {
  js_sleep_ms(ms);
}
void run_ended(int exit_status, const char* message) {
  js_run_ended(exit_status, message);
}
void message(const char* text) {
  js_message(text);
}
void wait_for_restart() {
  js_wait_for_restart();
}

}  // namespace web::page
