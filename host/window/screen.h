// The machine's screen in an SDL2 window: the window, its renderer, the
// picture's texture and the overlay's, drawn on request.
//
// The screen fills a 4:3 area, as on a monitor, whatever the mode: 320x200
// pixels are 1.2 times taller than wide, 720x400 text dots 1.35 times. The
// area is the largest whole multiple of 320x240 that fits the window (so the
// graphics modes get columns of equal width), or the largest 4:3 area when
// not even 320x240 fits; the rest of the window is black. Scaling is
// nearest-neighbour, so pixels stay sharp. Filling (F2, --fill), the area is
// the largest 4:3 one that fits (1440x1080 on 1920x1080), and the picture is
// scaled to it as the videos are (host/video/screen_scaler.h): every pixel
// the same size, an edge inside a window pixel blended there.
//
// Over the screen go the overlay's lines (host/window/window_overlay.h): the
// one after a key at the top left, fading; the one that stays while paused
// or recording at the bottom left; F1's list of keys in the middle.
//
// The window is never worked at larger than the renderer can take (it is
// sized back, and a renderer that may have taken a larger size is made anew
// unshown), and a display or a
// window that goes away is noted rather than ending the process
// (host/window/display_loss.h); nothing is drawn from then on. The pointer
// hides while the show plays.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/video/geometry.h"
#include "host/video/screen_scaler.h"
#include "host/window/display_loss.h"
#include "host/window/wall_clock.h"
#include "pc/vga/vga.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

// Where the machine's screen goes in a drawable area of `output` pixels:
// whole multiples of 320x240, or the largest 4:3 area when `fill`.
Rect screen_rect(Size output, bool fill = false);

// The window size to open with: 1280x960, or the largest 4:3 size that fits
// `usable` (the desktop less its panels) with room for a title bar.
Size default_window_size(Size usable);

class Screen {
 public:
  // Opens the window, black; null with the reason when there is no
  // display. The overlay's fading and the pointer's hiding read `clock`.
  static std::unique_ptr<Screen> open(std::string& error, WallClock& clock);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The picture to draw from now on, uploaded (drawn at the next `draw`).
  void set_picture(const pc::Picture& picture);
  // The window's contents afresh, presented.
  void draw();
  // The window was resized or uncovered.
  void resized();
  // The renderer lost its textures' contents (or the textures).
  void renderer_reset();
  // What the window shows, drawn afresh: RGB24, rows from the top, the size
  // of `window_size()`. Empty when the renderer cannot read back.
  std::vector<uint8_t> read_back_rgb();

  // The drawable area in pixels, as it is now.
  Size window_size() const;
  bool fullscreen() const;
  void toggle_fullscreen();
  SDL_Window* sdl_window() const { return window_; }

  // `text` over the top left of the screen from now on, fading after a
  // moment (host/window/window_overlay.h).
  void show_overlay(const std::string& text);
  // `text` at the bottom left for as long as it is set; empty: none.
  void set_status(const std::string& text);
  const std::string& status() const { return status_.text; }
  // F1's list of keys in the middle of the screen, or none.
  void show_help(bool shown);
  bool help_shown() const { return !help_.text.empty(); }

  // The screen fills the window at 4:3 rather than at whole multiples.
  void set_fill(bool fill);
  bool fill() const { return fill_; }

  // The pointer moved: it shows for a moment.
  void pointer_moved();
  // Hides or shows the pointer: shown while `paused`, or moved lately.
  void update_pointer(bool paused);
  bool pointer_shown() const { return pointer_shown_; }

  // Nothing can be drawn: the display or the window is gone.
  bool gone() const { return display_lost_seen_ || window_gone_seen_; }
  // True once, when the display is found gone (said on standard error).
  bool take_display_loss();
  bool display_lost() const { return display_lost_seen_; }
  // True once, when the window is found destroyed from outside.
  bool take_window_loss();

  // The process ends with this window: SDL's video is left to the process's
  // end. Its quit unloads the GL driver (Mesa's software one under Xvfb),
  // whose allocations for the life of the process would then be leaks of an
  // unknown library to the leak checker.
  void keep_video_until_exit() { quit_video_ = false; }

  // The moments of a draw at which another client's resize matters most:
  // before the frame's drawing reaches the renderer, before the size is
  // asked after it, and before the present. `hook`, when set, runs at each,
  // so that a test can act there as another client would.
  enum class DrawStep { flush, size_check, present };
  void set_draw_hook(std::function<void(DrawStep)> hook) { draw_hook_ = std::move(hook); }

 private:
  Screen(SDL_Window* window, SDL_Renderer* renderer, WallClock& clock);

  void upload();
  // Larger than the renderer may work at; sized back when so.
  Size current_size() const;
  bool oversized() const;
  void bound_size();
  void render();  // the frame, not yet shown
  // Checks the size before a frame is drawn (sizing the window back when it
  // is too large), and makes the renderer and the textures anew when asked
  // to: false when nothing is to be drawn.
  bool ready_to_draw();
  // Sends the frame's drawing on and tells whether the renderer may have
  // taken a size larger than it may work at; if so, the window is sized
  // back and the renderer made anew before the next frame. The frame is
  // then not to be shown.
  bool drawn_oversized();
  // The textures let go of, and made anew from what they show (after the
  // renderer's reset, or with a renderer made anew).
  void drop_textures();
  void make_textures();
  void at(DrawStep step) {
    if (draw_hook_) draw_hook_(step);
  }

  // One of the overlay's lines, as a texture of its own.
  struct OverlayLayer {
    std::string text;  // empty: not shown
    SDL_Texture* texture = nullptr;
    Size size;
  };
  enum class Place { top_left, bottom_left, middle };
  // Makes `layer`'s texture for `text` (none for an empty one).
  void set_layer(OverlayLayer& layer, const std::string& text);
  void draw_layer(const OverlayLayer& layer, const Rect& area, Place place, uint8_t alpha);
  // Filling: the picture scaled to `area`'s size, in `scaled_texture_`.
  void draw_scaled(const Rect& area);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  WallClock& clock_;
  SDL_Texture* texture_ = nullptr;
  Size texture_size_;
  // The latest picture's colours, kept to draw again after a resize.
  std::vector<uint8_t> rgb_;
  Size picture_size_;
  OverlayLayer note_;    // after a key, fading
  OverlayLayer status_;  // while paused or recording
  OverlayLayer help_;    // F1's
  WallClock::time_point overlay_since_{};
  // Filling: the latest picture, and its scaling to the area.
  bool fill_ = false;
  pc::Picture picture_;
  ScreenScaler scaler_{{0, 0}};
  SDL_Texture* scaled_texture_ = nullptr;
  Size scaled_size_;
  bool scaled_stale_ = true;  // a picture came since the texture was made
  // The pointer hides while the show plays and comes back when moved.
  bool pointer_shown_ = true;
  WallClock::time_point pointer_moved_{};
  DisplayWatch display_watch_;
  bool display_lost_seen_ = false;
  bool window_gone_seen_ = false;
  bool quit_video_ = true;
  bool remake_renderer_ = false;
  std::function<void(DrawStep)> draw_hook_;
};

}  // namespace host
