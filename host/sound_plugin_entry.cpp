// The sound plugin's entry, as the program finds it with dlsym; a test that
// links the converter in links this too.
#include "host/audio_converter.h"

extern "C" __attribute__((visibility("default"))) host::SoundStream* intro_open_sound_stream() {
  return new host::AudioConverter();
}
