// The window's size as the display server has it at this moment. Another
// client may have resized the window since SDL last read its events, and a
// GL driver presents at the server's size, not SDL's: a check of the size
// before a present has to ask the server.
#pragma once

struct SDL_Window;

namespace host {

// True, with the size, where the window is an X11 one and the server
// answers; false otherwise (other drivers, a window gone).
bool server_window_size(SDL_Window* window, int& width, int& height);

// Widens `width` and `height` to the largest of the window's resizes that
// the server has reported and SDL has not read yet: sizes the window had a
// moment ago, which a GL driver may have taken. Leaves the events queued.
void widen_by_unread_resizes(SDL_Window* window, int& width, int& height);

}  // namespace host
