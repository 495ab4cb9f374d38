#include "host/plugin.h"
#include "host/sound_stream.h"

// Where a test or a tool links the converter in, its entry is already here.
extern "C" host::SoundStream* intro_open_sound_stream() __attribute__((weak));

namespace host {

std::unique_ptr<SoundStream> open_sound_stream(std::string& error) {
  const auto entry = linked_or_plugin(&intro_open_sound_stream, "libintro_sound.so",
                                      "intro_open_sound_stream", "sound", error);
  if (!entry) return nullptr;
  return std::unique_ptr<SoundStream>(entry());
}

}  // namespace host
