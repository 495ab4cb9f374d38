#include "host/window/screen.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/outputs/picture_rgb.h"
#include "host/window/quiet_libraries.h"
#include "host/window/server_window_size.h"
#include "host/window/window_overlay.h"

namespace host {

namespace {

constexpr char window_title[] = "birthday intro";
// The 4:3 area of one graphics pixel per column: 320 columns, 200 rows 1.2 high.
constexpr Size screen_unit{320, 240};
constexpr Size preferred_window{1280, 960};
// Room left for a window manager's title bar when the desktop is small.
constexpr int title_bar_allowance = 48;
// The largest window the renderer draws into (an 8K display's width each
// way; 256 MB of pixels). A window made larger from outside is sized back,
// and nothing is drawn until it is: SDL's software renderer makes a
// framebuffer of the window's size, which at 32767x32767 aborts in libxcb.
constexpr Size max_window{8192, 8192};

// How much larger than its font the overlay is drawn, for each whole 320
// pixels of the screen's width.
constexpr int overlay_scale_per_unit = 1;

// The pointer hides this long after it last moved, while the show plays.
constexpr auto pointer_linger = std::chrono::milliseconds(1500);

bool is_invisible_driver(const char* name) {
  return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
}

}  // namespace

Rect screen_rect(Size output, bool fill) {
  if (fill) return four_by_three_area(output);
  Rect rect;
  const int scale = std::min(output.width / screen_unit.width, output.height / screen_unit.height);
  if (scale >= 1) {
    rect.width = screen_unit.width * scale;
    rect.height = screen_unit.height * scale;
  } else if (output.width * 3 <= output.height * 4) {
    rect.width = output.width;
    rect.height = output.width * 3 / 4;
  } else {
    rect.width = output.height * 4 / 3;
    rect.height = output.height;
  }
  rect.x = (output.width - rect.width) / 2;
  rect.y = (output.height - rect.height) / 2;
  return rect;
}

Size default_window_size(Size usable) {
  const Size room{usable.width, usable.height - title_bar_allowance};
  if (room.width >= preferred_window.width && room.height >= preferred_window.height) {
    return preferred_window;
  }
  const Rect fit = screen_rect(room);
  if (fit.width < screen_unit.width) return screen_unit;  // a tiny desktop: let it overhang
  return {fit.width, fit.height};
}

std::unique_ptr<Screen> Screen::open(std::string& error, WallClock& clock) {
  // Ctrl-C is the caller's to handle; SDL would turn it into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  quiet_wayland_messages();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // With no display SDL quietly takes a driver that shows nothing; the show
  // would run unseen. Only a user who names such a driver gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!SDL_getenv("SDL_VIDEODRIVER") && driver && is_invisible_driver(driver)) {
    error = std::string("no display: SDL offers only its \"") + driver + "\" video driver";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_Rect usable{0, 0, preferred_window.width, preferred_window.height + title_bar_allowance};
  SDL_GetDisplayUsableBounds(0, &usable);
  const Size size = default_window_size({usable.w, usable.h});
  SDL_Window* window =
      SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                       size.height, SDL_WINDOW_RESIZABLE);
  if (!window) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // No vsync: the pacing keeps the machine's 70 Hz, not the display's refresh.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) {
    error = SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, screen_unit.width, screen_unit.height);
  SDL_SetWindowMaximumSize(window, max_window.width, max_window.height);
  SDL_StartTextInput();
  auto screen = std::unique_ptr<Screen>(new Screen(window, renderer, clock));
  watch_display_loss(window, screen->display_watch_);
  return screen;
}

Screen::Screen(SDL_Window* window, SDL_Renderer* renderer, WallClock& clock)
    : window_(window), renderer_(renderer), clock_(clock) {
  draw();  // black until the first picture
}

Screen::~Screen() {
  // Closing a connection that is gone ends the process from inside Xlib
  // (SDL keeps connections of its own that no watch reaches); the window
  // goes with the process instead.
  if (display_watch_.display_lost.load(std::memory_order_relaxed)) return;
  // The renderer goes even for a window destroyed from outside (what fails
  // on it is ignored once the watch knows); such a window itself, and SDL's
  // video with it, is left to the process's end (host/window/display_loss.h).
  check_watched_window(window_, display_watch_);
  drop_textures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (!destroy_watched_window(window_, display_watch_)) return;
  if (quit_video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// --- the picture ------------------------------------------------------------

void Screen::set_picture(const pc::Picture& picture) {
  picture_to_rgb(picture, rgb_);
  picture_size_ = {picture.width, picture.height};
  // Kept for filling, which scales it to whatever size the area has then.
  picture_ = picture;
  scaled_stale_ = true;
  upload();
}

void Screen::upload() {
  if (gone() || picture_size_.width <= 0 || picture_size_.height <= 0) return;
  if (texture_ && texture_size_ != picture_size_) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (!texture_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 picture_size_.width, picture_size_.height);
    if (!texture_) return;  // nothing to show; the next picture tries again
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    texture_size_ = picture_size_;
  }
  SDL_UpdateTexture(texture_, nullptr, rgb_.data(), picture_size_.width * 3);
}

void Screen::renderer_reset() {
  // The textures' contents (or the textures) are gone: make them anew.
  drop_textures();
  make_textures();
  draw();
}

void Screen::drop_textures() {
  for (SDL_Texture** texture :
       {&texture_, &scaled_texture_, &note_.texture, &status_.texture, &help_.texture}) {
    if (*texture) SDL_DestroyTexture(*texture);
    *texture = nullptr;
  }
}

void Screen::make_textures() {
  upload();
  scaled_stale_ = true;
  for (OverlayLayer* layer : {&note_, &status_, &help_}) set_layer(*layer, layer->text);
}

void Screen::render() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (!texture_) return;
  const Rect area = screen_rect(window_size(), fill_);
  if (fill_) {
    draw_scaled(area);
  } else {
    const SDL_Rect target{area.x, area.y, area.width, area.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  }
  draw_layer(note_, area, Place::top_left,
             overlay_alpha(
                 std::chrono::duration<double, std::milli>(clock_.now() - overlay_since_).count()));
  draw_layer(status_, area, Place::bottom_left, 255);
  draw_layer(help_, area, Place::middle, 255);
}

void Screen::draw_scaled(const Rect& area) {
  const Size size{area.width, area.height};
  if (size.width <= 0 || size.height <= 0) return;
  if (scaler_.output() != size) {
    scaler_ = ScreenScaler(size);
    scaled_stale_ = true;
  }
  if (scaled_texture_ && scaled_size_ != size) {
    SDL_DestroyTexture(scaled_texture_);
    scaled_texture_ = nullptr;
  }
  if (!scaled_texture_) {
    // The scaler's pixels are the bytes blue, green, red and FFh.
    scaled_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
    if (!scaled_texture_) return;
    scaled_size_ = size;
    scaled_stale_ = true;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (scaled_stale_ && SDL_LockTexture(scaled_texture_, nullptr, &pixels, &pitch) == 0) {
    // Scaled straight into the texture's own memory: no copy on the way.
    scaler_.scale(picture_, static_cast<uint8_t*>(pixels), pitch);
    SDL_UnlockTexture(scaled_texture_);
    scaled_stale_ = false;
  }
  // One texture pixel to one window pixel: the scaler has placed every edge.
  const SDL_Rect target{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(renderer_, scaled_texture_, nullptr, &target);
}

void Screen::draw_layer(const OverlayLayer& layer, const Rect& area, Place place, uint8_t alpha) {
  if (!layer.texture || alpha == 0) return;
  // Larger with the screen, but never wider or taller than it where it fits
  // at all: a margin of the band's own around it.
  const int margin = 4;
  int scale = overlay_scale_per_unit * area.width / screen_unit.width;
  scale = std::min({scale, area.width / (layer.size.width + 2 * margin),
                    area.height / (layer.size.height + 2 * margin)});
  scale = std::max(1, scale);
  const int width = layer.size.width * scale, height = layer.size.height * scale;
  SDL_Rect band{area.x + margin * scale, area.y + margin * scale, width, height};
  if (place == Place::bottom_left) band.y = area.y + area.height - margin * scale - height;
  if (place == Place::middle) {
    band.x = area.x + (area.width - width) / 2;
    band.y = area.y + (area.height - height) / 2;
  }
  SDL_SetTextureAlphaMod(layer.texture, alpha);
  SDL_RenderCopy(renderer_, layer.texture, nullptr, &band);
}

void Screen::set_layer(OverlayLayer& layer, const std::string& text) {
  layer.text = text;
  if (layer.texture) SDL_DestroyTexture(layer.texture);
  layer.texture = nullptr;
  if (gone() || text.empty()) return;
  const std::vector<uint8_t> rgba = render_overlay(text, layer.size);
  layer.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                    layer.size.width, layer.size.height);
  if (!layer.texture) return;
  SDL_UpdateTexture(layer.texture, nullptr, rgba.data(), layer.size.width * 4);
  SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(layer.texture, SDL_ScaleModeNearest);
}

void Screen::show_overlay(const std::string& text) {
  overlay_since_ = clock_.now();
  set_layer(note_, text);
}

void Screen::set_status(const std::string& text) {
  if (text != status_.text) set_layer(status_, text);
}

void Screen::show_help(bool shown) {
  if (shown != help_shown()) set_layer(help_, shown ? keys_help_text() : "");
}

void Screen::set_fill(bool fill) {
  fill_ = fill;
}

// --- the window's size --------------------------------------------------------

Size Screen::current_size() const {
  // The server's answer where there is one: another client may have resized
  // the window since SDL last read its events, and the GL driver draws and
  // presents at the server's size. Else the window's own size (asking the
  // renderer would make its framebuffer).
  Size size;
  if (!server_window_size(window_, size.width, size.height)) {
    SDL_GetWindowSize(window_, &size.width, &size.height);
  }
  return size;
}

bool Screen::oversized() const {
  const Size size = current_size();
  return size.width > max_window.width || size.height > max_window.height;
}

void Screen::bound_size() {
  const Size size = current_size();
  if (size.width <= max_window.width && size.height <= max_window.height) return;
  SDL_SetWindowSize(window_, std::min(size.width, max_window.width),
                    std::min(size.height, max_window.height));
}

void Screen::resized() {
  bound_size();
  draw();
}

bool Screen::drawn_oversized() {
  // A GL driver takes the window's size from the server when it first draws
  // after a present, or when its context is made, and presents at that size
  // whatever the window is by then (Mesa's software one, at 32767x32767,
  // with a request that aborts in libxcb). SDL holds the drawing back until
  // asked: sent on now, the size asked after it is at least the one taken,
  // unless another client has resized the window back since, which the
  // resizes not yet read show (none is read between the size's check before
  // the drawing and this one).
  at(DrawStep::flush);
  SDL_RenderFlush(renderer_);
  at(DrawStep::size_check);
  Size size = current_size();
  widen_by_unread_resizes(window_, size.width, size.height);
  if (size.width <= max_window.width && size.height <= max_window.height) return false;
  // Not presenting is not enough: the driver keeps the size it took until
  // the next present. A renderer made anew lets go of it; it is made once
  // the window is checked bounded, at the next draw, as the size it takes
  // then is covered by that draw's checks.
  remake_renderer_ = true;
  bound_size();
  return true;
}

bool Screen::ready_to_draw() {
  if (gone()) return false;
  if (oversized()) {
    bound_size();
    return false;
  }
  if (renderer_ && !remake_renderer_) return true;
  remake_renderer_ = false;
  drop_textures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) return false;  // the next draw tries again
  make_textures();
  return true;
}

void Screen::draw() {
  if (!ready_to_draw()) return;
  render();
  if (drawn_oversized()) return;
  at(DrawStep::present);
  SDL_RenderPresent(renderer_);
}

std::vector<uint8_t> Screen::read_back_rgb() {
  if (!ready_to_draw()) return {};
  // After a present the back buffer's contents are undefined on some
  // renderers: draw again and read before presenting.
  render();
  if (drawn_oversized()) return {};
  const Size size = window_size();
  std::vector<uint8_t> rgb(static_cast<size_t>(size.width) * size.height * 3);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), size.width * 3) !=
      0) {
    rgb.clear();
  }
  SDL_RenderPresent(renderer_);
  return rgb;
}

Size Screen::window_size() const {
  // SDL's own idea of the size will do here: the presents ask the server.
  Size size;
  SDL_GetWindowSize(window_, &size.width, &size.height);
  if (size.width > max_window.width || size.height > max_window.height) return size;
  if (SDL_GetRendererOutputSize(renderer_, &size.width, &size.height) != 0) {
    SDL_GetWindowSize(window_, &size.width, &size.height);
  }
  return size;
}

bool Screen::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Screen::toggle_fullscreen() {
  SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  draw();
}

// --- the pointer and the display's loss ---------------------------------------

void Screen::pointer_moved() {
  pointer_moved_ = clock_.now();
}

void Screen::update_pointer(bool paused) {
  const bool show = paused || clock_.now() - pointer_moved_ < pointer_linger;
  if (show == pointer_shown_) return;
  pointer_shown_ = show;
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool Screen::take_display_loss() {
  if (display_lost_seen_ || !display_watch_.display_lost.load(std::memory_order_relaxed)) {
    return false;
  }
  display_lost_seen_ = true;
  std::fprintf(stderr, "intro: the display went away; the show ends\n");
  return true;
}

bool Screen::take_window_loss() {
  if (window_gone_seen_ || !display_watch_.window_gone.load(std::memory_order_relaxed)) {
    return false;
  }
  // As if the user had closed it: the show ends, without a word.
  window_gone_seen_ = true;
  return true;
}

}  // namespace host
