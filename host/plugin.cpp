#include "host/plugin.h"

#include <dlfcn.h>

#include "host/install_layout.h"

namespace host {

void* plugin_entry(const char* library, const char* symbol, const char* what, std::string& error) {
  // Beside the program, or in the folder it was installed with.
  const std::string path = plugin_file(library).string();
  // A library already loaded is found again, not loaded twice.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = std::string(what) + " needs " + library + " next to the program: " + dlerror();
    return nullptr;
  }
  void* entry = dlsym(handle, symbol);
  if (!entry) error = std::string(library) + " has no " + symbol + " in it";
  return entry;
}

}  // namespace host
