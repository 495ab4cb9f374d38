#include "host/window/quiet_libraries.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

void ignore_wayland_message(const char*, va_list) {}
void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quiet_wayland_messages() {
  if (std::getenv("WAYLAND_DISPLAY")) return;
  // Loaded here and kept loaded: SDL's own load of it finds this copy, with
  // the handler set.
  void* wayland = dlopen("libwayland-client.so.0", RTLD_LAZY);
  if (!wayland) return;
  using LogHandler = void (*)(const char*, va_list);
  using SetLogHandler = void (*)(LogHandler);
  if (auto set = reinterpret_cast<SetLogHandler>(dlsym(wayland, "wl_log_set_handler_client"))) {
    set(ignore_wayland_message);
  }
}

void quiet_alsa_messages(const char* audio_driver) {
  if (!audio_driver || std::strcmp(audio_driver, "alsa") != 0) return;
  // The library SDL has loaded, if any.
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!alsa) return;
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetErrorHandler = int (*)(ErrorHandler);
  if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(ignore_alsa_message);
  }
  dlclose(alsa);
}

}  // namespace host
